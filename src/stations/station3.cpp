#include "stations/station3.hpp"

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"

namespace snack {

namespace {
constexpr const char* kController = "SceneThree";  // the type fr looks up
constexpr Vec3 kSpoonHome{1.59f, -2.2f, 0};
constexpr Vec3 kLifted{1.28f, 1.28f, 1.28f};
}  // namespace

// Nothing waits for the sequence: start returns while bul is still at its first wait.
void SceneThree::start() { bul(); }

void SceneThree::frying() { frin(); }

// The waits add up to 13 s (4 + 2 + 2 + 2 + 2 + 1) before griddle_down and spoon are sent in. The
// 1 s moves of the discs fit inside the 2 s wait that follows, so the frying sound starts with
// both in place.
Sequence SceneThree::bul() {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  co_await wait(4);
  e.find("bul").get<ParticleEffect>().play();
  co_await wait(2);
  tw.move(e.find("do1"), e.find("d1").position(), 1);
  tw.move(e.find("do2"), e.find("d2").position(), 1);
  co_await wait(2);
  e.find("fry").get<SoundSource>().play();
  co_await wait(2);
  e.find("do1").get<SpriteRenderer>().setSprite(gola);
  e.find("do2").get<SpriteRenderer>().setSprite(gola);
  co_await wait(2);
  e.find("fry").get<SoundSource>().stop();
  co_await wait(1);
  tw.move(e.find("griddle_down"), {0.12f, 1.96f, 0}, 1);
  tw.move(e.find("spoon"), kSpoonHome, 1);
}

// The spoon has no Drag while this runs, so no second drop can change fr or start another lift
// meanwhile. The waits come to 5.7 s for disc 1 (0.3 + 2 + 2 + 0.7 + 0.7) and 6.4 s for disc 2,
// which has one more of 0.7 s.
Sequence SceneThree::frin() {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  co_await wait(0.3);
  const int k = GameManager::Instance().fr;
  if (k != 1 && k != 2) co_return;
  GameObject& spoon = e.find("spoon");
  if (k == 1) {
    GameObject& do1 = e.find("do1");
    spoon.get<SpriteRenderer>().setOrder(6);
    do1.get<SpriteRenderer>().setOrder(9);
    // As the spoon's child, do1 is placed relative to the spoon by moveLocal and rises with it
    // later.
    do1.transform().setParent(&spoon);
    tw.moveLocal(do1, {-0.2f, -0.57f, 0}, 0.5f);
    // A 0 s tween would only land in the next frame; the disc must be big the moment it is lifted.
    do1.transform().setLocalScale(kLifted);
    burstAt(e, "do1", "dianji_hezi (1)");
    do1.get<BoxCollider>().setEnabled(false);
    co_await wait(2);
    e.find("spoon").get<SpriteRenderer>().setOrder(8);
    tw.moveLocal(e.find("spoon"), {0.55f, 3.13f, 0}, 1);
    co_await wait(2);
    tw.moveLocal(e.find("do1"), {-0.43f, -1.51f, 0}, 0.5f);
    // 0.7 s outlasts the 0.5 s lowering, so do1 is let go only once it has come to rest.
    co_await wait(0.7);
    e.find("do1").transform().setParent(nullptr);
    burstAt(e, "do1", "dianji_hezi (1)");
    co_await wait(0.7);
    GameObject& back = e.find("spoon");
    back.get<SpriteRenderer>().setOrder(8);
    tw.move(back, kSpoonHome, 1);
    e.attach(back, "Drag");
    // do1's box went off at its lift and do2's comes on here, so the next drop finds do2 and not
    // do1.
    e.find("do2").get<BoxCollider>().setEnabled(true);
    co_return;
  }
  GameObject& do2 = e.find("do2");
  spoon.get<SpriteRenderer>().setOrder(6);
  do2.get<SpriteRenderer>().setOrder(9);
  do2.transform().setParent(&spoon);
  tw.moveLocal(do2, {-0.6f, -0.3f, 0}, 0.5f);
  // A 0 s tween would only land in the next frame; the disc must be big the moment it is lifted.
  do2.transform().setLocalScale(kLifted);
  do2.get<BoxCollider>().setEnabled(false);
  burstAt(e, "do2", "dianji_hezi (1)");
  co_await wait(2);
  e.find("spoon").get<SpriteRenderer>().setOrder(8);
  tw.moveLocal(e.find("spoon"), {1.13f, 2.84f, 0}, 1);
  co_await wait(2);
  tw.move(e.find("do2"), {0.56f, 2.08f, 0}, 0.5f);
  co_await wait(0.7);
  e.find("do2").transform().setParent(nullptr);
  burstAt(e, "do2", "dianji_hezi (1)");
  co_await wait(0.7);
  GameObject& griddle = e.find("griddle_down");
  // Both discs become children of the griddle, so they follow it when it is dragged. do1 has had
  // no parent since the end of its own lift.
  e.find("do2").transform().setParent(&griddle);
  e.find("do1").transform().setParent(&griddle);
  tw.moveX(e.find("spoon"), 10, 1);
  co_await wait(0.7);
  tw.moveX(e.find("pan"), -10, 1);
  tw.moveX(e.find("stove"), -10, 1);
  e.startGroup("5");
  e.attach(e.find("griddle_down"), "Drag");
}

void fr(Drag& d) { d.engine().findBehaviour<SceneThree>(kController).frying(); }

// The discs are detached first, so they stay behind while the griddle turns level and slides to x
// = 10. Drag::pt is called when that 1 s slide ends.
void tl(Drag& d) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  e.find("do2").transform().setParent(nullptr);
  e.find("do1").transform().setParent(nullptr);
  GameObject& griddle = e.find("griddle_down");
  tw.rotate(griddle, {0, 0, 0}, 0.5f);
  tw.moveX(griddle, 10, 1).onComplete(d.callback(&Drag::pt));
  e.startGroup("50");
}

namespace {

struct Disc {
  const char* name;
  int k;
  Vec3 spoonAt;  // the spoon's local position over this disc
};
// k is the number frin branches on. A drop on do2, for example, stores fr = 2 and glides the spoon
// to local (-0.19, 0.09), after which frin takes its second path.
constexpr std::array kDiscs{Disc{"do1", 1, {1.03f, 0.16f, 0}}, Disc{"do2", 2, {-0.19f, 0.09f, 0}}};

void spoonDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  // A disc whose touch area is off has an empty box: only the disc whose turn it is is taken.
  for (const Disc& disc : kDiscs) {
    if (!Drag::insideBox(n, e.find(disc.name).get<BoxCollider>().bounds())) continue;
    e.log("in bowl");
    GameManager::Instance().fr = disc.k;
    GameObject& spoon = e.find("spoon");
    // The Drag and the path tween could both move the spoon as well, so they are stopped before
    // the 0.5 s glide starts.
    spoon.remove(spoon.get<Drag>());
    spoon.get<PathTween>().setEnabled(false);
    e.tweens().moveLocal(spoon, disc.spoonAt, 0.5f).onComplete(d.callback(fr));
  }
}

void griddleDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  if (!Drag::insideBox(n, e.find("hand").get<BoxCollider>().bounds())) return;
  e.log("in bowl");
  GameObject& griddle = e.find("griddle_down");
  griddle.remove(griddle.get<Drag>());
  // Counted from the drop, the turn runs from 0.2 to 1.2 s, do2 slides from 1.3 to 2.3 s and do1
  // from 1.7 to 2.7 s. tl hangs on do1's tween because that one finishes last.
  TweenManager& tw = e.tweens();
  tw.move(griddle, {0.33f, 1.83f, 0}, 0);
  tw.rotate(griddle, {0, 0, 40.89f}, 1).delay(0.2f);
  tw.move(e.find("do2"), {-1.85f, 0.56f, 0}, 1).delay(1.3f);
  tw.move(e.find("do1"), {-0.762f, 0.469f, 0}, 1).delay(1.7f).onComplete(d.callback(tl));
}

// The other objects that the two drags and tl find are already in SceneThree::kLooksUp.
constexpr std::array kBranchLooksUp{"hand"};

void registerStation3(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<SceneThree>(s.controller, [nav = s.navigation] { return std::make_shared<SceneThree>(nav); });
  t.field("gola", &SceneThree::gola).op("frying", &SceneThree::frying);
  withNavigation(t);
  branches.add(s.scene, "spoon", {.press = {}, .drag = spoonDrag, .release = {}});
  branches.add(s.scene, "griddle_down", {.press = {}, .drag = griddleDrag, .release = {}});
}

}  // namespace

Station station3() {
  Station s{.scene = "Scene3",
            .controller = kController,
            .navigation = {.logSceconds = true},
            .route = SceneRoute::AtOnce,
            .looksUp = {},
            .registerOwn = registerStation3};
  appendNames(s.looksUp, SceneThree::kLooksUp);
  appendNames(s.looksUp, kBranchLooksUp);
  s.looksUp.insert(s.looksUp.end(), {"p_btn_1 (1)", "item2 (1)", "awesome (1)"});
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
