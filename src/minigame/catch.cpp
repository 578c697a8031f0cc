#include "minigame/catch.hpp"

#include <algorithm>

#include "minigame/minigame.hpp"

namespace snack {

int coinmove::j = 0;

// --- drage_basket ------------------------------------------------------------------------

Vec3 drage_basket::pointerWorld() const {
  const Engine& e = engine();
  const Vec3 p = e.input().pointer;
  return e.camera().screenToWorld({p.x, p.y, screenPoint.z});
}

void drage_basket::press() {
  offset = gameObject().position() - pointerWorld();
  engine().setSystemPointerVisible(true);
  ActionDownEvent.invoke();
}

void drage_basket::drag() {
  GameObject& o = gameObject();
  Vec3 n = pointerWorld() + offset;
  if (o.name() == "basket") {
    n.x = std::clamp(n.x, kMinX, kMaxX);
    n.y = kY;
  }
  o.setPosition(n);
  ActionMoveEvent.invoke();
}

void drage_basket::release() {
  // No jump back: the basket waits where it was let go for the next item.
  engine().setSystemPointerVisible(true);
  ActionUpEvent.invoke();
}

// --- toys_colider ------------------------------------------------------------------------

void toys_colider::contact(const Contact& c) {
  Engine& e = engine();
  e.log("collision" + c.otherTag);
  if (c.otherTag == "toy") {
    minigame& mg = e.findBehaviour<minigame>("minigame");
    GameObject& coin = e.clone(*mg.coin);
    coin.transform().setParent(nullptr, false);
    coin.transform().setLocalPosition(e.find("E").position());
    coin.transform().setLocalEuler({0, 0, 0});
    // The template waits inactive in the scene; its copy starts its flight.
    coin.setActive(true);
    e.find("pt").get<ParticleEffect>().play();
    e.find("item").get<SoundSource>().play();
    e.destroy(*c.other);
  } else if (c.otherTag == "ghose") {
    minigame& mg = e.findBehaviour<minigame>("minigame");
    e.destroy(*c.other);
    mg.caughtGhost();
  }
}

// --- coinmove ----------------------------------------------------------------------------

void coinmove::start() {
  Engine& e = engine();
  GameObject& o = gameObject();
  // A half turn about the vertical axis every 0.3 s, for as long as the coin lives.
  e.tweens().rotate(o, {0, -180, 0}, 0.3f).loops(-1, LoopType::Incremental);
  // No parent, so its local position is where it is in the world.
  e.tweens().moveLocal(o, e.find("coin").position(), 1).onComplete(bind(&coinmove::cm));
}

void coinmove::cm() {
  Engine& e = engine();
  j += 1;
  e.find("text").get<TextMesh>().setText(std::to_string(j));
  e.prefs().set("coin", j);
  vanish();
}

Sequence coinmove::vanish() {
  co_await wait(0.2);
  engine().destroy(gameObject());
}

void registerCatch(BehaviourRegistry& registry) {
  registry.add<drage_basket>("drage_basket")
      .field("screenPoint", &drage_basket::screenPoint)
      .field("offset", &drage_basket::offset);
  registry.add<toys_colider>("toys_colider");
  registry.add<coinmove>("coinmove");
}

}  // namespace snack
