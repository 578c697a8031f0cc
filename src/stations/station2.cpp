#include "stations/station2.hpp"

#include <algorithm>

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"
#include "stations/station3.hpp"

namespace snack {

namespace {
constexpr const char* kController = "SceneTwo";  // the type tool looks up
constexpr std::array kLines{"line1", "line2", "line3"};
}  // namespace

void SceneTwo::doch() { dc(); }

Sequence SceneTwo::rol() {
  Engine& e = engine();
  e.log("corotatire");
  co_await wait(1);
  GameObject& cutter = e.find("dough_tool");
  e.attach(cutter, "Drag");
  cutter.get<PathTween>().setEnabled(true);
  e.tweens().move(e.find("plate2"), {-1.83f, 2.57f, 0}, 1);
  for (const char* name : kLines) {
    GameObject& line = e.find(name);
    line.get<SpriteRenderer>().setVisible(true);
    line.get<BoxCollider>().setEnabled(true);
  }
}

Sequence SceneTwo::dc() {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  e.log("tol");
  co_await wait(0.5);
  // The cutter rocks down, up and down again as it presses through.
  tw.rotate(e.find("dough_tool"), {0, 0, -50}, 0.2f).loops(3, LoopType::Yoyo);
  e.find("cre").get<SoundSource>().play();
  co_await wait(1);
  const int k = GameManager::Instance().tool;
  if (k >= 1 && k <= 3) {
    bool* const cut[] = {&x, &y, &z};
    *cut[k - 1] = true;
    GameObject& line = e.find(kLines[k - 1]);
    line.transform().setParent(nullptr);
    line.get<SpriteRenderer>().setSprite(douch);
    line.get<BoxCollider>().setEnabled(false);
    e.find("p_btn_1").get<ParticleEffect>().play();
    e.find("cup_faguang (1)").get<SoundSource>().play();
    e.find("nicely done (1)").get<SoundSource>().playDelayed(0.3);
  }
  co_await wait(0.3);
  GameObject& cutter = e.find("dough_tool");
  tw.rotate(cutter, {0, 0, 0}, 0);
  tw.move(cutter, e.find("plate2").position(), 1);
  co_await wait(0.3);
  e.attach(e.find("dough_tool"), "Drag");
  if (!(x && y && z)) co_return;
  tw.moveX(e.find("plate2"), -10, 1);
  tw.moveX(e.find("dough_tool"), -10, 1);
  co_await wait(0.3);
  tw.moveX(e.find("dough1"), -10, 0.5f);
  // The plate waits beside the stage until now: it slides in as the strips hop onto it, and
  // the strips end where they lie on it: local places, taken under "plate1".
  constexpr Vec3 onPlate[] = {{0.01f, -0.51f, 0}, {0.54f, 0.55f, 0}, {-0.7f, 0.56f, 0}};
  GameObject& plate = e.find("plate1");
  tw.move(plate, {-0.15f, -1.29f, 0}, 1);
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    GameObject& line = e.find(kLines[i]);
    tw.moveLocal(line, onPlate[i], 1);
    line.transform().setParent(&plate);
  }
  co_await wait(0.3);
  tw.moveLocalY(e.find("f_board-01"), -10, 1);
  co_await wait(0.3);
  tw.moveLocal(e.find("NEXT"), {2.14f, 2.72f, 0}, 1);
  e.startGroup("50");  // the praise
}

void rolarmove(Drag& d) {
  Engine& e = d.engine();
  GameObject& pin = e.find("rolling");
  // Every growth tween ends here; only the first finds the pin's Drag still on it.
  if (Drag* own = pin.tryGet<Drag>()) pin.remove(*own);
  e.tweens().moveX(pin, 10, 1).onComplete(d.callback(tl));
  if (d.a) return;
  d.a = true;
  e.log("rolling ");
  e.find("p_btn_1").get<ParticleEffect>().play();
  e.find("item2 (1)").get<SoundSource>().play();
  e.find("ro").get<SoundSource>().stop();
  e.find("awesome (1)").get<SoundSource>().play();
}

void tool(Drag& d) { d.engine().findBehaviour<SceneTwo>(kController).doch(); }

namespace {

// What the pin's branches look up (rolarmove and tl look up their own).
constexpr std::array kPinLooksUp{"rolling", "dough1", "dough4", "ro", "p_btn_1", "item2 (1)", "awesome (1)"};

void rollingDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  // The pin rolls up and down only, on a fixed line over the board.
  const Vec3 at{0.07f, std::clamp(n.y, -3.38f, -1.4f), n.z};
  GameObject& pin = e.find("rolling");
  pin.setPosition(at);
  if (!Drag::insideBox(at, e.find("dough1").get<SpriteRenderer>().bounds())) return;
  e.log("in bowl");
  TweenManager& tw = e.tweens();
  tw.playAllForward();
  auto& ro = e.find("ro").get<SoundSource>();
  if (!ro.isPlaying()) ro.play();
  pin.get<PathTween>().setEnabled(false);
  // One more growth tween for every frame the pin works the dough; the first to end sends it off.
  tw.scale(e.find("dough4"), {1, 1, 0}, 4).delay(0.6f).onComplete(d.callback(rolarmove));
}

void rollingRelease(Drag& d) {
  Engine& e = d.engine();
  // Let go, and the dough stops growing where it is until the pin rolls again.
  e.tweens().pauseAll();
  e.find("ro").get<SoundSource>().stop();
}

void cutterDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    // A cut strip's touch area is off, and an off touch area's box is empty: it is never taken again.
    GameObject& line = e.find(kLines[i]);
    if (!Drag::insideBox(n, line.get<BoxCollider>().bounds())) continue;
    e.log("in bowl");
    GameManager::Instance().tool = static_cast<int>(i) + 1;
    GameObject& cutter = e.find("dough_tool");
    cutter.remove(cutter.get<Drag>());
    cutter.get<PathTween>().setEnabled(false);
    e.tweens().move(cutter, line.position(), 0).onComplete(d.callback(tool));
    d.burstAt(kLines[i], "dianji_hezi (1)", false);
  }
}

constexpr std::array kCutterLooksUp{"dianji_hezi (1)"};

void registerStation2(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<SceneTwo>(s.controller, [nav = s.navigation] { return std::make_shared<SceneTwo>(nav); });
  t.field("x", &SceneTwo::x)
      .field("y", &SceneTwo::y)
      .field("z", &SceneTwo::z)
      .field("douch", &SceneTwo::douch)
      .op("doch", &SceneTwo::doch)
      .op("rol", &SceneTwo::rol);
  withNavigation(t);
  branches.add(s.scene, "rolling", {.press = {}, .drag = rollingDrag, .release = rollingRelease, .worked = true});
  branches.add(s.scene, "dough_tool", {.press = {}, .drag = cutterDrag, .release = {}});
}

}  // namespace

Station station2() {
  Station s{.scene = "Scene2",
            .controller = kController,
            .navigation = {},
            .route = SceneRoute::WithAdvert,
            .looksUp = {},
            .registerOwn = registerStation2};
  appendNames(s.looksUp, SceneTwo::kLooksUp);
  appendNames(s.looksUp, kPinLooksUp);
  appendNames(s.looksUp, kCutterLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
