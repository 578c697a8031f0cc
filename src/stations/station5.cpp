#include "stations/station5.hpp"

#include "platform/motion/argtween.hpp"
#include "shell/ambient.hpp"
#include "shell/game_manager.hpp"

namespace snack {

namespace {

constexpr const char* kController = "SceneFive";  // the type Lemo looks up

/// Offers a waiting item: it can be dragged from now on and pulses to say so.
void offer(Engine& e, const char* name, bool withDrag = true) {
  GameObject& item = e.find(name);
  if (withDrag) e.attach(item, "Drag");
  item.get<ScaleBtnEffect>().setEnabled(true);
}

struct Lemon {
  const char* name;
  const char* juice;
  float water;          // the height "lemon water" grows to
  const char* offered;  // the lemon offered next, if any
};
// water is a height to reach, not an amount to add: the liquid goes to 0.5, then 0.8, then 1.0.
// The null after lemon3 marks the last lemon and sends Le on to the bowls.
constexpr std::array kLemons{Lemon{"lemon1", "lm1", 0.5f, "lemon2"}, Lemon{"lemon2", "lm2", 0.8f, "lemon3"},
                             Lemon{"lemon3", "lm3", 1.0f, nullptr}};

// What the earlier steps put into the blender: the juice, the two poured layers and the three
// sprinkled contents. bt shrinks them to nothing as the mixture appears, so a new ingredient that
// should vanish has to be listed here too.
constexpr std::array kBlended{"lemon water", "kaln_layer", "zera_layer", "dhanva", "pooden", "mirch"};

}  // namespace

void SceneFive::lemo() { Le(); }

// The button is locked before bt starts, so a second press can't begin another blend. bow enables
// it at bl = 5, and bt doesn't turn it on again.
void SceneFive::btn() {
  Engine& e = engine();
  GameObject& sw = e.find("off");
  sw.get<SpriteRenderer>().setSprite(e.find("on2").get<SpriteRenderer>().sprite());
  sw.get<ToolkitButton>().setEnabled(false);
  e.find("finger (1)").get<SpriteRenderer>().setVisible(false);
  bt();
}

// Counted from the call, the sprite changes at 0.2, 1.2 and 1.9 s, and the next lemon is offered
// at 1.9 s. The water grows from 1.2 to 5.2 s, so it is still rising when the closing sound and
// burst come at 4.9 s.
Sequence SceneFive::Le() {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  co_await wait(0.2);
  // One squeeze per drop: the lemon read here is the one this squeeze works, even when the
  // next lemon is dropped before it ends (it would otherwise be squeezed and offered twice).
  const int n = GameManager::Instance().lmo;
  // lmo counts from 1 and the table from 0: lmo = 2 picks kLemons[1], which is lemon2. A number
  // outside 1 to 3 ends the squeeze before the table is read.
  if (n < 1 || n > static_cast<int>(kLemons.size())) co_return;
  const Lemon& l = kLemons[n - 1];
  e.find(l.name).get<SpriteRenderer>().setSprite(Lemoan);
  co_await wait(0.5);
  e.find(l.juice).get<ParticleEffect>().play();
  e.find("add_powder").get<SoundSource>().playDelayed(0.5);
  tw.scale(e.find("lemon water"), {1, l.water, 0}, 4).delay(0.5f);
  co_await wait(0.5);
  e.find(l.name).get<SpriteRenderer>().setSprite(Lemoan2);
  co_await wait(0.7);
  GameObject& lemon = e.find(l.name);
  lemon.get<SpriteRenderer>().setSprite(Lemoan3);
  tw.moveX(lemon, 8, 1).delay(3.5f);
  if (l.offered)
    offer(e, l.offered);
  else
    tw.moveX(e.find("lemon bowl"), -8, 1);
  co_await wait(3);
  e.find("am").get<SoundSource>().play();
  e.find("p_btn_1").get<ParticleEffect>().play();
  // Past this point comes only the last lemon. It opens the bowl chain with bl at 0, and the drop
  // of Kaln bowl then sets it to 1.
  if (l.offered) co_return;
  offer(e, "Kaln bowl");
  GameManager::Instance().bl = 0;
}

// The blend runs from 0.2 to 4.4 s, and the closing group starts at 6.7 s, after the further waits
// of 2 and 0.3 s.
Sequence SceneFive::bt() {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  co_await wait(0.2);
  for (const char* name : kBlended) tw.scale(e.find(name), {0, 0, 0}, 0);
  GameObject& mix = e.find("Mixing_layer");
  tw.scale(mix, {1, 1, 0}, 0);
  e.find("bul").get<ParticleEffect>().play();
  e.find("Mixer (1)").get<SoundSource>().play();
  mix.get<SpriteAnimator>().play();
  co_await wait(4.2);
  e.find("Mixer (1)").get<SoundSource>().stop();
  e.find("bul").get<ParticleEffect>().stop();
  e.find("off").get<SpriteRenderer>().setSprite(of);
  co_await wait(2);
  e.find("p_btn_1").get<ParticleEffect>().play();
  e.find("item2 (1)").get<SoundSource>().play();
  co_await wait(0.3);
  e.find("awesome (1)").get<SoundSource>().play();
  e.startGroup("50");
}

void Lemo(Drag& d) { d.engine().findBehaviour<SceneFive>(kController).lemo(); }

// bl names the bowl just emptied: 1 Kaln, 2 dhanva, 3 poodena, 4 mirch, 5 zeera. With bl = 2 the
// poodena bowl is offered and the dhanva contents become a child of the blender. Other values
// change nothing.
void bow(Drag& d) {
  Engine& e = d.engine();
  const int bl = GameManager::Instance().bl;
  // The pulse starts whether or not the bowl was already offered; a second Drag never is.
  auto next = [&](bool& offered, const char* bowl) {
    const bool first = !offered;
    offered = true;
    offer(e, bowl, first);
  };
  // For the sprinkled contents this happens 1.4 s after the drop, before their bowl slides away at
  // 2.7 s or later. From then on they belong to the blender, whatever the bowl does.
  auto intoBlender = [&](const char* content) { e.find(content).transform().setParent(&e.find("blender")); };
  if (bl == 1) next(d.x, "dhanva bowl");
  if (bl == 2) {
    next(d.y, "poodena bowl");
    intoBlender("dhanva");
  }
  if (bl == 3) {
    next(d.z, "mirch bowl");
    intoBlender("pooden");
  }
  if (bl == 4) {
    intoBlender("mirch");
    next(d.t, "zeera bowl");
  }
  if (bl == 5) e.find("off").get<ToolkitButton>().setEnabled(true);
}

namespace {

constexpr std::array kBowLooksUp{"dhanva bowl", "poodena bowl", "mirch bowl", "zeera bowl", "blender", "dhanva",
                                 "pooden", "mirch", "off"};

Box blenderBox(Engine& e) { return e.find("blender").get<SpriteRenderer>().bounds(); }

// --- the lemons ---

void lemonPress(Drag& d) {
  Engine& e = d.engine();
  GameObject& lemon = d.gameObject();
  if (lemon.name() == "lemon1") e.find("finger (2)").get<SpriteRenderer>().setVisible(false);
  lemon.get<SpriteRenderer>().setOrder(12);
}

void lemonRelease(Drag& d) { d.gameObject().get<SpriteRenderer>().setOrder(6); }

// n counts from 1 and is captured by value, because the branch outlives the loop that makes it. It
// is stored in lmo before the 0.4 s move ends in Lemo, since that is how Le learns which lemon was
// dropped.
DragBranch lemonBranch(int n) {
  return {.press = lemonPress,
          .drag = [n](Drag& d, Vec3 p) {
            Engine& e = d.engine();
            if (!Drag::insideBox(p, blenderBox(e))) return;
            e.log("in bowl");
            GameManager::Instance().lmo = n;
            GameObject& lemon = e.find(kLemons[n - 1].name);
            lemon.get<PathTween>().setEnabled(false);
            // Detached so that the lemon moves on its own from here, whatever its former parent
            // does.
            lemon.transform().setParent(nullptr);
            lemon.remove(lemon.get<Drag>());
            e.tweens().move(lemon, e.find("E").position(), 0.4f).onComplete(d.callback(Lemo));
          },
          .release = lemonRelease};
}

constexpr std::array kLemonLooksUp{"finger (2)", "blender", "E"};

// --- the spice bowls ---

// A spice bowl stands on its own: its pulse stops, nothing to detach from.
void stopPulse(Drag& d) { d.gameObject().get<PathTween>().setEnabled(false); }

// bl is how bow tells the bowls apart, so afterLog has to store n before bow runs as left. Passing
// bow here puts the poured bowls into the same chain as the sprinkled ones.
Pour bowlPour(const char* bowl, int n, const char* content, const char* particles, const char* layer, float back,
              float leave, const char* group) {
  return {.item = bowl, .hand = {}, .tilt = 60, .particles = particles, .sound = "add", .soundDelay = 0.5f,
          .content = content, .contentDelay = 0.5f, .layer = layer, .layerDelay = 1, .layerScale = {1, 1, 0},
          .group = group, .tilted = {}, .upright = {},
          .afterLog = [n](Drag& d) {
            stopPulse(d);
            GameManager::Instance().bl = n;
          },
          .backDelay = back, .leaveDelay = leave, .left = bow};
}

// The first and last bowls of the chain; numbers 2 to 4 are in kSprinkles.
std::vector<Pour> pours() {
  return {bowlPour("Kaln bowl", 1, "klane", "kl_par", "kaln_layer", 3.5f, 3.9f, "6"),
          bowlPour("zeera bowl", 5, "zeera", "ze_par", "zera_layer", 2.5f, 2.7f, "120")};
}

DragBranch pourBranch(Pour pour) {
  return {.press = {}, .drag = [pour](Drag& d, Vec3 p) {
            if (Drag::insideBox(p, blenderBox(d.engine()))) d.pour(pour);
          },
          .release = {}};
}

struct Sprinkle {
  const char* bowl;
  int n;
  const char* content;
  float leave;
};
// leave is counted from the drop and has to stay above 2.5 s, when sprinkle sets the bowl upright
// again.
constexpr std::array kSprinkles{Sprinkle{"dhanva bowl", 2, "dhanva", 2.7f}, Sprinkle{"poodena bowl", 3, "pooden", 2.7f},
                                Sprinkle{"mirch bowl", 4, "mirch", 2.9f}};

// The contents fly into the blender, to where the spice layer is.
void sprinkle(Drag& d, const Sprinkle& s) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  e.log("in bowl");
  GameObject& bowl = e.find(s.bowl);
  bowl.get<PathTween>().setEnabled(false);
  bowl.remove(bowl.get<Drag>());
  tw.rotate(bowl, {0, 0, 60}, 0).delay(0.3f);
  tw.move(bowl, e.find("E").position(), 0.4f);
  // Stored at the drop and read at 1.4 s, when the contents land and bow runs (delay 1 plus 0.4 s
  // of flight). bow itself offers the next bowl, so the number isn't overtaken in between.
  GameManager::Instance().bl = s.n;
  e.find("pop").get<SoundSource>().playDelayed(0.1);
  GameObject& content = e.find(s.content);
  tw.rotate(content, {0, 0, 190}, 0).delay(0.7f);
  tw.move(content, e.find("kaln_layer").position(), 0.4f).delay(1).onComplete(d.callback(bow));
  tw.rotate(bowl, {0, 0, 0}, 0).delay(2.5f).onComplete(d.callback(&Drag::partical));
  tw.moveX(bowl, 8, 1).delay(s.leave);
  e.startGroup("6");
}

DragBranch sprinkleBranch(const Sprinkle& s) {
  return {.press = {}, .drag = [s](Drag& d, Vec3 p) {
            if (Drag::insideBox(p, blenderBox(d.engine()))) sprinkle(d, s);
          },
          .release = {}};
}

constexpr std::array kSprinkleLooksUp{"E", "pop", "kaln_layer"};

void registerStation5(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<SceneFive>(s.controller, [nav = s.navigation] { return std::make_shared<SceneFive>(nav); });
  t.field("Lemoan", &SceneFive::Lemoan)
      .field("Lemoan2", &SceneFive::Lemoan2)
      .field("Lemoan3", &SceneFive::Lemoan3)
      .field("of", &SceneFive::of)
      .op("btn", &SceneFive::btn)
      .op("lemo", &SceneFive::lemo);
  withNavigation(t);
  for (int n = 1; n <= static_cast<int>(kLemons.size()); ++n) branches.add(s.scene, kLemons[n - 1].name, lemonBranch(n));
  for (const Pour& p : pours()) branches.add(s.scene, p.item, pourBranch(p));
  for (const Sprinkle& sp : kSprinkles) branches.add(s.scene, sp.bowl, sprinkleBranch(sp));
}

}  // namespace

Station station5() {
  Station s{.scene = "Scene5",
            .controller = kController,
            .navigation = {},
            .route = SceneRoute::AtOnce,
            .looksUp = {},
            .registerOwn = registerStation5};
  appendNames(s.looksUp, SceneFive::kLooksUp);
  appendNames(s.looksUp, kBowLooksUp);
  appendNames(s.looksUp, kLemonLooksUp);
  for (const Pour& p : pours()) appendNames(s.looksUp, p.looksUp());
  for (const Sprinkle& sp : kSprinkles) s.looksUp.insert(s.looksUp.end(), {sp.bowl, sp.content});
  appendNames(s.looksUp, kSprinkleLooksUp);
  appendNames(s.looksUp, Drag::kParticalLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
