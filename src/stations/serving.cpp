#include "stations/serving.hpp"

#include "shell/game_manager.hpp"

namespace snack {

// This open square is smaller than the one for bites and drinks: a press at (3, 0) can bite but
// leaves no mask, though "Rect End" is still logged.
void FinalScene::AddMask(Engine& e, float x, float y) {
  if (!GameManager::Instance().b_isRateCall) return;
  e.log("Rect Start");
  if (-2 < x && x < 2 && -2 < y && y < 2) {
    GameObject& mask = e.find("DepthMask");
    GameObject& clone = e.clone(mask, Vec3{x, y, 0});
    clone.transform().setParent(nullptr, true);
    clone.transform().setEuler({});
    e.log("In To The Rect Start");
  }
  e.log("Rect End");
}

Vec3 Serving::pressPoint() {
  Engine& e = engine();
  const Vec3 w = e.camera().screenToWorld({e.input().pointer.x, e.input().pointer.y, screenPoint.z});
  offset = w;
  fsScript.AddMask(e, w.x, w.y);
  return w;
}

bool Serving::inCentralSquare(Vec3 w) { return -4 < w.x && w.x < 4 && -4 < w.y && w.y < 4; }

void Drink::press() {
  Engine& e = engine();
  if (inCentralSquare(pressPoint())) {
    e.log("drink ");
    GameObject& liquid = e.find(liquid_);
    if (xFirst_) {
      e.tweens().scaleX(liquid, 0, 3).delay(0.2f);
      e.tweens().scaleY(liquid, 0, 3).delay(0.2f);
    } else {
      e.tweens().scaleY(liquid, 0, 3).delay(0.2f);
      e.tweens().scaleX(liquid, 0, 3).delay(0.2f);
    }
    e.find("Drinking").get<SoundSource>().play();
  }
  e.setSystemPointerVisible(true);
  ActionDownEvent.invoke();
}

// Runs even when the press missed the square; pausing the liquid's tweens keeps the level it has
// reached.
void Drink::release() {
  Engine& e = engine();
  e.setSystemPointerVisible(true);
  e.tweens().pause(e.find(liquid_));
  e.find("Drinking").get<SoundSource>().stop();
  ActionUpEvent.invoke();
}

void Eatrita::press() {
  bite(pressPoint());
  engine().setSystemPointerVisible(true);
  ActionDownEvent.invoke();
}

void Eatrita::bite(Vec3 w) {
  Engine& e = engine();
  if (inCentralSquare(w)) {
    ++i;
    e.log("eating ");
    e.find("Delicious").get<SoundSource>().play();
    e.find("eat").get<SoundSource>().play();
    GameObject& bite = e.clone(e.find("DPM"), Vec3{w.x, w.y, 0});
    bite.transform().setEuler({});
    bite.transform().setParent(&e.find("emp1"), true);
    if (i >= kCelebrateFrom) e.startGroup("1");
  }
}

void EatScript::press() {
  const Vec3 w = pressPoint();
  engine().setSystemPointerVisible(false);
  ActionDownEvent.invoke();
  // A tap on the plate is a bite too: a child reaches for the food they see.
  engine().find("food").get<Eatrita>().bite(w);
}

void registerServing(BehaviourRegistry& registry) {
  registry.add<Dringk_script>("Dringk_script");
  registry.add<Dringk_script1>("Dringk_script1");
  registry.add<Eatrita>("Eatrita");
  registry.add<EatScript>("EatScript");
}

}  // namespace snack
