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

// Built anew for each caller: once to register the drags and once to collect the names.
std::vector<Pour> pours() {
  return {bowlPour("chany bowl", "chnay", "chnay_par", "chnay_layer", "3"),
          bowlPour("masla bowl", "masla", "masla_par", "masla_layer", "4"),
          bowlPour("zera bowl", "zera", "zera_par", "zera_layer", "5"),
          bowlPour("tomato bowl", "tomato", "tomato_par", "tomato_layer", "6")};
}

constexpr std::array kBowlLooksUp{"bowl"};  // a bowl's drag, besides its pour

// The lambda holds its own copy of the Pour, since the vector from pours is gone once registration
// ends. A point outside the big bowl's sprite bounds does nothing.
DragBranch smallBowl(Pour pour) {
  return {.press = {}, .drag = [pour](Drag& d, Vec3 n) {
            if (Drag::insideBox(n, d.engine().find("bowl").get<SpriteRenderer>().bounds())) d.pour(pour);
          },
          .release = {}};
}

// These repeat the layer names given in pours; a renamed layer has to change in both places.
constexpr std::array kLayers{"chnay_layer", "masla_layer", "zera_layer", "tomato_layer"};
constexpr std::array kFinishGroups{"12", "30", "50"};
constexpr Blend kBlend{.handle = "Blender", .body = "blender", .bodyOrder = 9, .layers = kLayers,
                       .finished = "mix4", .finishGroups = kFinishGroups};

// The box "Blender" is worked in; the blend advances anywhere inside it (no drop test).
constexpr float kMinX = 0.14f, kMaxX = 2.484422f, kMinY = -0.1f, kMaxY = 0.2367185f;

// Only the handle's position is limited, not the work: a point at (3, 0.5) puts the handle at
// (2.484422, 0.2367185), and the blend is still worked. z passes through unchanged.
void blenderDrag(Drag& d, Vec3 n) {
  d.engine().find("Blender").setPosition({std::clamp(n.x, kMinX, kMaxX), std::clamp(n.y, kMinY, kMaxY), n.z});
  d.workBlender(kBlend);
}

void blenderRelease(Drag& d) { d.stopBlending(kBlend); }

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
            .navigation = {},
            .route = SceneRoute::WithAdvert,
            .looksUp = {},
            .registerOwn = registerStation4};
  appendNames(s.looksUp, kBowlLooksUp);
  for (const Pour& p : pours()) appendNames(s.looksUp, p.looksUp());
  appendNames(s.looksUp, kBlend.looksUp());
  appendNames(s.looksUp, Drag::kParticalLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
