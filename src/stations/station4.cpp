#include "stations/station4.hpp"

#include <algorithm>
#include <array>

namespace snack {

namespace {

constexpr const char* kController = "SceneFour";

// A small bowl stands on its own: no hand, no idle path tween, nothing to detach from; what it
// holds empties as its layer fills the big bowl.
Pour bowlPour(const char* bowl, const char* content, const char* particles, const char* layer, const char* group) {
  return {.item = bowl, .hand = {}, .tilt = 60, .particles = particles, .sound = "add_powder", .soundDelay = 0.5f,
          .content = content, .contentDelay = 0.5f, .layer = layer, .layerDelay = 1, .layerScale = {1, 1, 0},
          .group = group};
}

std::vector<Pour> pours() {
  return {bowlPour("chany bowl", "chnay", "chnay_par", "chnay_layer", "3"),
          bowlPour("masla bowl", "masla", "masla_par", "masla_layer", "4"),
          bowlPour("zera bowl", "zera", "zera_par", "zera_layer", "5"),
          bowlPour("tomato bowl", "tomato", "tomato_par", "tomato_layer", "6")};
}

constexpr std::array kBowlLooksUp{"bowl"};  // a bowl's drag, besides its pour

DragBranch smallBowl(Pour pour) {
  return {.press = {}, .drag = [pour](Drag& d, Vec3 n) {
            if (Drag::insideBox(n, d.engine().find("bowl").get<SpriteRenderer>().bounds())) d.pour(pour);
          },
          .release = {}};
}

constexpr std::array kLayers{"chnay_layer", "masla_layer", "zera_layer", "tomato_layer"};
constexpr Blend kBlend{.body = "blender", .bodyOrder = 9, .layers = kLayers};
// What blenderDrag looks up besides the blend (the burst at the end looks up its own).
constexpr std::array kBlenderLooksUp{"Blender", "Mixer (1)", "Mixing_layer", "bul", "blender", "amezing (1)"};

// The box "Blender" is worked in; the blend advances anywhere inside it.
constexpr float kMinX = 0.14f, kMaxX = 2.484422f, kMinY = -0.1f, kMaxY = 0.2367185f;

void blenderDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  GameObject& handle = e.find("Blender");
  handle.setPosition({std::clamp(n.x, kMinX, kMaxX), std::clamp(n.y, kMinY, kMaxY), n.z});
  e.log("in bowl");
  d.pos2 = handle.position();
  auto& mixer = e.find("Mixer (1)").get<SoundSource>();
  if (!mixer.isPlaying()) mixer.play();
  GameObject& layer = e.find("Mixing_layer");
  if (layer.get<SpriteRenderer>().sprite() != "mix4") {
    d.keepBlending(kBlend);
    return;
  }
  layer.get<SpriteAnimator>().pause();
  e.find("blender").get<SpriteAnimator>().stop();
  e.find("bul").get<ParticleEffect>().stop();
  handle.remove(handle.get<Drag>());
  tw.moveY(e.find("Blender"), 2, 1).delay(0.3f);
  tw.moveX(e.find("Blender"), 8, 1).delay(0.5f).onComplete(d.callback(&Drag::partical));
  e.find("bul").get<ParticleEffect>().stop();
  e.find("Mixer (1)").get<SoundSource>().stop();
  e.find("amezing (1)").get<SoundSource>().play();
  e.startGroup("12");
  e.startGroup("30");
  e.startGroup("50");
}

void blenderRelease(Drag& d) { d.stopBlending(kBlend, "Blender"); }

void registerStation4(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<SceneFour>(s.controller, [nav = s.navigation] { return std::make_shared<SceneFour>(nav); });
  withNavigation(t);
  for (const Pour& p : pours()) branches.add(s.scene, p.item, smallBowl(p));
  branches.add(s.scene, "Blender", {.press = {}, .drag = blenderDrag, .release = blenderRelease, .worked = true});
}

}  // namespace

Station station4() {
  Station s{.scene = "Scene4",
            .controller = kController,
            .navigation = {.nextSceneName = "MiniGame", .nextSceconds = 3, .backLoads = "Scene3"},
            .route = SceneRoute::WithAdvert,
            .looksUp = {},
            .registerOwn = registerStation4};
  appendNames(s.looksUp, kBowlLooksUp);
  for (const Pour& p : pours()) appendNames(s.looksUp, p.looksUp());
  appendNames(s.looksUp, kBlenderLooksUp);
  appendNames(s.looksUp, kBlend.looksUp());
  appendNames(s.looksUp, Drag::kParticalLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
