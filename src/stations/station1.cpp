#include "stations/station1.hpp"

#include <algorithm>
#include <array>

namespace snack {

namespace {
constexpr const char* kController = "mixing_scen1";  // the type jug and jug1 look up
}  // namespace

void jug(Drag& d) {
  Engine& e = d.engine();
  e.log("watewr");
  e.find("water1").get<SpriteRenderer>().setSprite(e.findBehaviour<mixing_scen1>(kController).jug1);
}

// Mind the names: this function shows the sprite in the field `jug2`, and jug() the one in `jug1`.
void jug1(Drag& d) {
  Engine& e = d.engine();
  e.find("water1").get<SpriteRenderer>().setSprite(e.findBehaviour<mixing_scen1>(kController).jug2);
}

namespace {

// What jug and jug1 look up besides the controller.
constexpr std::array kJugLooksUp{"water1"};

// Read anew on each call, so the test follows the bowl if it moves.
Box bowlBounds(Engine& e) { return e.find("bowl").get<SpriteRenderer>().bounds(); }
constexpr std::array kContainerLooksUp{"bowl"};  // a container's drag, besides its pour

// The lambda holds its own copy of the pour, because the vector from pours() is gone by the time a
// drag runs.
DragBranch container(Pour pour) {
  return {.press = {}, .drag = [pour](Drag& d, Vec3 n) {
            if (Drag::insideBox(n, bowlBounds(d.engine()))) d.pour(pour);
          },
          .release = {}};
}

// Blend keeps only a span of these names, so the array must outlive it, as a namespace constant
// does. The names match the `layer` of the four pours.
constexpr std::array kLayers{"water_layer", "flour_layer", "salt_layer", "suji_layer"};
// The dough is done once it shows its last sprite; "30" and "50" bring the well-done and NEXT.
constexpr std::array kFinishGroups{"50", "30"};
constexpr Blend kBlend{.handle = "blender", .body = "blender", .bodyOrder = 8, .layers = kLayers,
                       .finished = "mixxing-6", .finishGroups = kFinishGroups};

void blenderDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  // Side to side freely, but only in a narrow band of height over the bowl.
  const Vec3 c{std::clamp(n.x, -0.03f, 1.67f), std::clamp(n.y, -0.87f, -0.75f), n.z};
  // A finger at (3, 0.5) puts the blender at (1.67, -0.75).
  e.find("blender").setPosition(c);
  // Tests the clamped place, not the finger's, so the blender can work even while the finger is
  // well outside the bowl.
  if (Drag::insideBox(c, bowlBounds(e))) d.workBlender(kBlend);
}

void blenderRelease(Drag& d) { d.stopBlending(kBlend); }

void hideFinger(Drag& d) { d.engine().find("finger").get<SpriteRenderer>().setVisible(false); }
constexpr std::array kHideFingerLooksUp{"finger"};

// Only the water has callbacks. Salt tilts further, 80 against 60, and its layer comes sooner, at
// 0.6 against 1; the fields left out keep Pour's defaults.
std::vector<Pour> pours() {
  return {{.item = "water1", .hand = "water_hand", .tilt = 60, .particles = "water1_par", .sound = "water_sound",
           .soundDelay = 0.5f, .layer = "water_layer", .layerDelay = 1, .group = "3", .tilted = jug, .upright = jug1,
           .afterLog = hideFinger},
          {.item = "flour", .hand = "flour_hand", .tilt = 60, .particles = "flour_par", .sound = "add_powder",
           .soundDelay = 0.5f, .layer = "flour_layer", .layerDelay = 1, .group = "4"},
          {.item = "suji", .hand = "suji_hand", .tilt = 60, .particles = "suji_par", .sound = "Su",
           .soundDelay = 0.3f, .layer = "suji_layer", .layerDelay = 1, .group = "5"},
          {.item = "salt", .hand = "salt_hand", .tilt = 80, .particles = "salt_par", .sound = "Su",
           .soundDelay = 0.3f, .layer = "salt_layer", .layerDelay = 0.6f, .group = "6"}};
}

void registerStation1(const Station& s, BehaviourRegistry& registry, DragBranches& branches) {
  auto t = registry.add<mixing_scen1>(s.controller,
                                      [nav = s.navigation] { return std::make_shared<mixing_scen1>(nav); });
  // Ties the field names to the members that jug() and jug1() read.
  t.field("jug1", &mixing_scen1::jug1).field("jug2", &mixing_scen1::jug2);
  withNavigation(t);

  // The branch is keyed by the pour's `item`, so that must be the exact name of the dragged
  // object.
  for (const Pour& p : pours()) branches.add(s.scene, p.item, container(p));
  branches.add(s.scene, "blender", {.press = {}, .drag = blenderDrag, .release = blenderRelease, .worked = true});
}

}  // namespace

Station station1() {
  Station s{.scene = "Scene1",
            .controller = kController,
            .navigation = {.backDestroys = "bg2"},
            .route = SceneRoute::WithAdvert,
            .looksUp = {},
            .registerOwn = registerStation1};
  appendNames(s.looksUp, kContainerLooksUp);
  for (const Pour& p : pours()) appendNames(s.looksUp, p.looksUp());
  appendNames(s.looksUp, kJugLooksUp);
  appendNames(s.looksUp, kHideFingerLooksUp);
  appendNames(s.looksUp, kBlend.looksUp());
  appendNames(s.looksUp, Drag::kParticalLooksUp);
  appendNames(s.looksUp, SceneNavigation::kNextLooksUp);
  return s;
}

}  // namespace snack
