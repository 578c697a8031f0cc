#include "stations/station6.hpp"

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"

namespace snack {

namespace {

constexpr const char* kController = "SceneSix";  // the type spp1..spp4 look up

SceneSix& controller(Drag& d) { return d.engine().findBehaviour<SceneSix>(kController); }

// The spoon stands tilted while it scoops or pours, above everything while it can be carried.
constexpr Vec3 kTilted{0, 0, 18};
constexpr Vec3 kUpright{0, 0, 0};
// scoop sets the working order and afterScoop the carried one. fill leaves the order alone, so the
// spoon stays in front while it empties.
constexpr int kOrderWorking = 3;
constexpr int kOrderCarried = 23;

// The shell the loaded spoon goes to next shows itself: it swells and settles, again and
// again, until it is filled; then it stands at its own size again.
void beckon(GameObject& shell) {
  const Vec3 s = shell.transform().localScale();
  scaleTo(shell, ArgTable()
                     .set("x", s.x * 1.08f)
                     .set("y", s.y * 1.08f)
                     .set("time", 0.6)
                     .set("easetype", "InOutSine")
                     .set("loopType", "pingPong"));
}

void settle(GameObject& shell) {
  auto* pulse = shell.tryGet<PathTween>();
  if (!pulse || pulse->runs().empty()) return;
  shell.transform().setLocalScale(pulse->runs().front().from);
  pulse->stopAll();
}

}  // namespace

// The callbacks are free functions that look the controller up themselves, since the Drag is all
// they are given.
const SpoonNames kFillingSpoon{.spoon = "spoon1", .source = "bowl", .point = "E", .level = "Mixing_layer",
                               .load = "mixer", .fills = {"m1", "m2", "m3", "m4"}, .afterScoop = spp1,
                               .afterFill = spp2, .closing = "25"};
const SpoonNames kWaterSpoon{.spoon = "spoon2", .source = "BOWL-1", .point = "E1", .level = "water_layer",
                             .load = "mixer2", .fills = {"w1", "w2", "w3", "w4"}, .afterScoop = spp3,
                             .afterFill = spp4, .closing = "50"};

void spp1(Drag& d) { controller(d).sp1(); }
void spp2(Drag& d) { controller(d).sp2(); }
void spp3(Drag& d) { controller(d).sp3(); }
void spp4(Drag& d) { controller(d).sp4(); }

// --- the opening screen and the holes ---

Sequence SceneSix::ok() {
  Engine& e = engine();
  // Disabled before the wait, so a second press within those 0.4 s can't run ok again.
  e.find("Ok").get<ToolkitButton>().setEnabled(false);
  co_await wait(0.4);
  Tap->setActive(false);
  for (const char* hole : {"p1", "p2", "p3", "p4"}) e.find(hole).get<BoxCollider>().setEnabled(true);
  e.startGroup("1");
}

Sequence SceneSix::goHome() {
  // As SceneNavigation::home, with the plate dropped in the frame the load is asked for.
  GameManager::Instance().Scene_name = "MainMenu";
  co_await wait(0.5);
  Engine& e = engine();
  // tryFind gives null when there is no plate, so the way home works with or without one.
  if (GameObject* plates = e.tryFind("plates")) e.destroy(*plates);
  e.loadScene("Loading1");
}

int Tap_colider::n = 0;

// tapped points to the flag that belongs to the hole's name. For an object with another name it is
// null, and only the offset, the count, the log and the event remain. p4 also switches on the box
// of bowl, which the first spoon needs before it can scoop.
void Tap_colider::press() {
  Engine& e = engine();
  GameObject& o = gameObject();
  const Vec3 p = e.input().pointer;
  offset = o.position() - e.camera().screenToWorld({p.x, p.y, screenPoint.z});
  ++n;
  const std::string& name = o.name();
  bool* tapped = name == "p1" ? &i : name == "p2" ? &j : name == "p3" ? &k : name == "p4" ? &l : nullptr;
  if (tapped) {
    *tapped = true;
    ++n;
    o.get<SpriteRenderer>().setVisible(true);
    o.get<BoxCollider>().setEnabled(false);
    // The first hole sounds before its burst, the others after it.
    if (tapped == &i) e.find("eg").get<SoundSource>().play();
    // One burst object serves all the holes, so it is moved to the tapped one before it plays.
    GameObject& burst = e.find("p_btn_1");
    burst.setPosition(o.position());
    burst.get<ParticleEffect>().play();
    if (tapped != &i) e.find("eg").get<SoundSource>().play();
  }
  if (tapped == &l) {
    e.find("bowl").get<BoxCollider>().setEnabled(true);
    e.startGroup("26");
  }
  e.log(std::to_string(n));
  ActionDownEvent.invoke();
}

void Tap_colider::release() {
  engine().setSystemPointerVisible(true);
  ActionUpEvent.invoke();
}

// --- the spoon cycle ---

namespace {

// The round is p + 1: with p = 2 the third scoop sets bl = 3 and takes its level from
// kLevelAfterScoop[2]. The spoon arrives at 0.4 s, the level changes at 0.5 s, the load is full at
// 1.5 s and the afterScoop callback comes at 2 s.
void scoop(Drag& d, const SpoonNames& s) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  e.log("in bowl");
  GameManager& gm = GameManager::Instance();
  // Keeps the table index within 0 to 3. It returns before the Drag is removed, so the spoon can
  // still be carried.
  if (gm.p < 0 || gm.p > 3) return;
  const int k = gm.p + 1;
  GameObject& spoon = e.find(s.spoon);
  spoon.remove(spoon.get<Drag>());
  e.find("p_btn_1").setPosition(e.find(s.load).position());
  // Stays off until afterFill switches it on again, so a loaded spoon can't scoop a second time.
  e.find(s.source).get<BoxCollider>().setEnabled(false);
  tw.rotate(spoon, kTilted, 0).delay(0.3f);
  tw.move(spoon, e.find(s.point).position(), 0.4f);
  gm.bl = k;
  spoon.get<SpriteRenderer>().setOrder(kOrderWorking);
  e.find("pop").get<SoundSource>().playDelayed(0.1);
  const float level = kLevelAfterScoop[k - 1];
  tw.scale(e.find(s.level), {level, level, 0}, 0).delay(0.5f);
  tw.scale(e.find(s.load), {1, 1, 0}, 0.5f).delay(1).onComplete(d.callback(&Drag::partical));
  tw.rotate(spoon, kUpright, 0).delay(2).onComplete(d.callback(s.afterScoop));
}

void fill(Drag& d, const SpoonNames& s, int k) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  e.log("in puri");
  GameObject& spoon = e.find(s.spoon);
  spoon.remove(spoon.get<Drag>());
  settle(e.find(kShells[k - 1]));
  e.find("p_btn_1").setPosition(e.find(s.fills[k - 1]).position());
  tw.rotate(spoon, kTilted, 0).delay(0.3f);
  tw.move(spoon, kShellFillPoints[k - 1], 0.4f);
  e.find("pop").get<SoundSource>().playDelayed(0.1);
  tw.scale(e.find(s.fills[k - 1]), {1, 1, 0}, 0).delay(0.5f);
  tw.scale(e.find(s.load), {0, 0, 0}, 0.4f).delay(0.5f).onComplete(d.callback(&Drag::partical));
  tw.rotate(spoon, kUpright, 0).delay(2).onComplete(d.callback(s.afterFill));
}

// The spoon keeps a Drag as it slides away after its last shell; caught on the way and let go
// on screen, it must not take the other spoon's open shell: empty, it would close that shell
// and reopen its own bowl, gone by then, and the station could not be finished.
bool loaded(Engine& e, const SpoonNames& s) { return e.find(s.load).transform().localScale().x > 0; }

// The lambda keeps a reference, so s has to outlive the branch; kFillingSpoon and kWaterSpoon do,
// as namespace constants. An empty spoon can't scoop and fill in one call, because its load starts
// to grow only 1 s after the scoop.
DragBranch spoonBranch(const SpoonNames& s) {
  return {.press = {}, .drag = [&s](Drag& d, Vec3 n) {
            Engine& e = d.engine();
            if (Drag::insideBox(n, e.find(s.source).get<BoxCollider>().bounds())) scoop(d, s);
            for (int k = 1; k <= static_cast<int>(kShells.size()); ++k)
              if (Drag::insideBox(n, e.find(kShells[k - 1]).get<BoxCollider>().bounds()) && loaded(e, s))
                fill(d, s, k);
          },
          .release = {}};
}

// Built from the same SpoonNames that scoop and fill use, so a renamed object needs no change
// here. A new lookup in either of them has to be added to this list.
std::vector<std::string> spoonLooksUp(const SpoonNames& s) {
  std::vector<std::string> names{s.spoon, s.source, s.point, s.level, s.load, "pop", "p_btn_1"};
  names.insert(names.end(), s.fills.begin(), s.fills.end());
  names.insert(names.end(), kShells.begin(), kShells.end());
  return names;
}

}  // namespace

Sequence SceneSix::afterScoop(const SpoonNames& s) {
  Engine& e = engine();
  co_await wait(0.2);
  GameManager& gm = GameManager::Instance();
  for (int k = 1; k <= 3; ++k) {
    if (gm.bl != k) continue;
    GameObject& spoon = e.find(s.spoon);
    e.attach(spoon, "Drag");
    spoon.get<SpriteRenderer>().setOrder(kOrderCarried);
    e.find(kShells[k - 1]).get<BoxCollider>().setEnabled(true);
    beckon(e.find(kShells[k - 1]));
    gm.p = k;
  }
  if (gm.bl == 4) {
    GameObject& spoon = e.find(s.spoon);
    e.attach(spoon, "Drag");
    spoon.get<SpriteRenderer>().setOrder(kOrderCarried);
    e.find(kShells[3]).get<BoxCollider>().setEnabled(true);
    beckon(e.find(kShells[3]));
  }
}

// Rounds 1 to 3 close the filled shell and open the bowl for another scoop. Round 4 keeps the bowl
// closed, sends bowl and spoon away and starts the closing group of this spoon.
Sequence SceneSix::afterFill(const SpoonNames& s) {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  co_await wait(1);
  GameManager& gm = GameManager::Instance();
  for (int k = 1; k <= 3; ++k) {
    if (gm.bl != k) continue;
    e.attach(e.find(s.spoon), "Drag");
    e.find(kShells[k - 1]).get<BoxCollider>().setEnabled(false);
    e.find(s.source).get<BoxCollider>().setEnabled(true);
  }
  if (gm.bl == 4) {
    GameObject& spoon = e.find(s.spoon);
    e.attach(spoon, "Drag");
    e.find(kShells[3]).get<BoxCollider>().setEnabled(false);
    GameObject& source = e.find(s.source);
    source.get<BoxCollider>().setEnabled(false);
    // The other spoon counts with the same two numbers. With p left at 3 its first scoop would be
    // taken for round 4 and would open the last shell at once.
    gm.bl = 0;
    gm.p = 0;
    tw.moveX(source, 10, 1);
    tw.moveX(spoon, 10, 1).delay(0.5f);
    e.startGroup(s.closing);
  }
}

namespace {

void registerStation6(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<SceneSix>(s.controller, [nav = s.navigation] { return std::make_shared<SceneSix>(nav); });
  t.field("Tap", &SceneSix::Tap)
      .op("ok", &SceneSix::ok)
      .op("sp1", &SceneSix::sp1)
      .op("sp2", &SceneSix::sp2)
      .op("sp3", &SceneSix::sp3)
      .op("sp4", &SceneSix::sp4);
  withNavigation(t);
  t.op("home", &SceneSix::goHome);
  registry.add<Tap_colider>("Tap_colider");
  for (const SpoonNames* sp : {&kFillingSpoon, &kWaterSpoon}) branches.add(s.scene, sp->spoon, spoonBranch(*sp));
}

}  // namespace

Station station6() {
  Station s{.scene = "Scene6",
            .controller = kController,
            // The plate carried alive to the final screen must not reach station 5 when the
            // back key is used.
            .navigation = {.backDestroys = "plates"},
            .route = SceneRoute::WithAdvert,
            .looksUp = {},
            .registerOwn = registerStation6};
  appendNames(s.looksUp, SceneSix::kLooksUp);
  appendNames(s.looksUp, Tap_colider::kLooksUp);
  for (const SpoonNames* sp : {&kFillingSpoon, &kWaterSpoon}) appendNames(s.looksUp, spoonLooksUp(*sp));
  appendNames(s.looksUp, Drag::kParticalLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
