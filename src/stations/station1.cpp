#include "stations/station1.hpp"

#include <algorithm>

namespace snack {

mixing_scen1::mixing_scen1()
    : BehaviourOf(NavTable{.nextSceneName = "MiniGame",
                           .nextSceconds = 1,
                           .logSceconds = false,
                           .nextLoads = "Loading1",
                           .backLoads = "MainMenu",
                           .backDestroys = "bg2"}) {}

void jug(Drag& d) {
  Engine& e = d.engine();
  e.log("watewr");
  e.find("water1").get<SpriteRenderer>().setSprite(e.findBehaviour<mixing_scen1>("mixing_scen1").jug1);
}

void jug1(Drag& d) {
  Engine& e = d.engine();
  e.find("water1").get<SpriteRenderer>().setSprite(e.findBehaviour<mixing_scen1>("mixing_scen1").jug2);
}

namespace {

Box bowlBounds(Engine& e) { return e.find("bowl").get<SpriteRenderer>().bounds(); }

DragBranch container(Pour pour) {
  return {.press = {}, .drag = [pour](Drag& d, Vec3 n) {
            if (Drag::insideBox(n, bowlBounds(d.engine()))) d.pour(pour);
          },
          .release = {}};
}

void blenderDrag(Drag& d, Vec3 n) {
  Engine& e = d.engine();
  TweenManager& tw = e.tweens();
  GameObject& blender = e.find("blender");
  // Side to side freely, but only in a narrow band of height over the bowl.
  const Vec3 c{std::clamp(n.x, -0.03f, 1.67f), std::clamp(n.y, -0.87f, -0.75f), n.z};
  blender.setPosition(c);
  if (!Drag::insideBox(c, bowlBounds(e))) return;
  e.log("in bowl");
  d.pos2 = blender.position();
  auto& mixer = e.find("Mixer (1)").get<SoundSource>();
  if (!mixer.isPlaying()) mixer.play();
  GameObject& layer = e.find("Mixing_layer");
  if (layer.get<SpriteRenderer>().sprite() == "mixxing-6") {
    layer.get<SpriteAnimator>().pause();
    blender.get<SpriteAnimator>().stop();
    e.find("bul").get<ParticleEffect>().stop();
    blender.remove(blender.get<Drag>());
    tw.moveY(e.find("blender"), 2, 1).delay(0.3f);
    tw.moveX(e.find("blender"), 8, 1).delay(0.5f).onComplete(d.callback(&Drag::partical));
    e.find("Mixer (1)").get<SoundSource>().stop();
    e.find("amezing (1)").get<SoundSource>().play();
    e.startGroup("50");
    e.startGroup("30");
    return;
  }
  blender.get<SpriteRenderer>().setOrder(8);
  blender.get<SpriteAnimator>().play();
  tw.scale(layer, {1, 1, 0}, 0.5f);
  layer.get<SpriteAnimator>().play();
  layer.get<SpriteAnimator>().resume();
  for (const char* name : {"water_layer", "flour_layer", "salt_layer", "suji_layer"})
    tw.scale(e.find(name), {0, 0, 0}, 0.5f);
  e.find("bul").get<ParticleEffect>().play();
}

void blenderRelease(Drag& d) {
  Engine& e = d.engine();
  e.find("Mixing_layer").get<SpriteAnimator>().pause();
  e.find("Mixer (1)").get<SoundSource>().stop();
  e.find("blender").get<SpriteAnimator>().stop();
  e.find("bul").get<ParticleEffect>().stop();
  e.find("blender").setPosition(d.pos2);
}

}  // namespace

void registerStation1(BehaviourRegistry& registry, DragBranches& branches) {
  constexpr const char* kStation = "Scene1";
  auto t = registry.add<mixing_scen1>("mixing_scen1");
  t.field("jug1", &mixing_scen1::jug1).field("jug2", &mixing_scen1::jug2);
  withNavigation(t);

  auto hideFinger = [](Drag& d) { d.engine().find("finger").get<SpriteRenderer>().setVisible(false); };
  branches.add(kStation, "water1", container({.item = "water1", .hand = "water_hand", .tilt = 60, .particles = "water1_par",
                                    .sound = "water_sound", .soundDelay = 0.5f, .layer = "water_layer",
                                    .layerDelay = 1, .group = "3", .tilted = jug, .upright = jug1,
                                    .afterLog = hideFinger}));
  branches.add(kStation, "flour", container({.item = "flour", .hand = "flour_hand", .tilt = 60, .particles = "flour_par",
                                   .sound = "add_powder", .soundDelay = 0.5f, .layer = "flour_layer",
                                   .layerDelay = 1, .group = "4"}));
  branches.add(kStation, "suji", container({.item = "suji", .hand = "suji_hand", .tilt = 60, .particles = "suji_par",
                                  .sound = "Su", .soundDelay = 0.3f, .layer = "suji_layer", .layerDelay = 1,
                                  .group = "5"}));
  branches.add(kStation, "salt", container({.item = "salt", .hand = "salt_hand", .tilt = 80, .particles = "salt_par",
                                  .sound = "Su", .soundDelay = 0.3f, .layer = "salt_layer", .layerDelay = 0.6f,
                                  .group = "6"}));
  branches.add(kStation, "blender", {.press = {}, .drag = blenderDrag, .release = blenderRelease});
}

}  // namespace snack
