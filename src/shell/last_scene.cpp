#include "shell/last_scene.hpp"

#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/web_pages.hpp"

namespace snack {

// The plate may have been carried alive from station 6; leaving by the back key drops it.
LastScene::LastScene() : BehaviourOf(NavTable{.backDestroys = "plates"}) {}

void LastScene::start() {
  Engine& e = engine();
  // Without a plate (the screen opened on its own) the steps stop here.
  GameObject& plates = e.find("plates");
  // Centred on the table: a plate to the left of the middle reached past the design area.
  e.tweens().moveLocal(plates, {0, -2.09f, 0}, 1);
  plates.get<BoxCollider>().setEnabled(true);
  plates.get<SpriteRenderer>().setOrder(4);
}

Sequence LastScene::home() {
  Engine& e = engine();
  // A screen without a plate still goes home. The meal is cleared away whole: the bites
  // taken out of it go with the plate.
  if (GameObject* plates = e.tryFind("plates")) e.destroy(*plates);
  if (GameObject* bites = e.tryFind(kBites))
    for (GameObject* o : e.objects())
      if (o->transform().parent() == bites) e.destroy(*o);
  GameManager::Instance().Scene_name = "MainMenu";
  e.find("Home").get<ToolkitButton>().setEnabled(false);
  e.find("Final").get<ParticleEffect>().play();
  e.find("nicely").get<SoundSource>().play();
  co_await wait(3);
  engine().loadScene("Loading1");
}

void LastScene::rateus() { Gate::openPage(engine(), storePage(engine().settings())); }

Sequence LastScene::RateUsCall() {
  co_await wait(3);
  engine().findBehaviour<RateUSDailouge>("RateUSDailouge").ShowCallOut();
}

void RateUSDailouge::start() { CallOut->setActive(false); }

void RateUSDailouge::ShowCallOut() {
  StoredInts& prefs = engine().prefs();
  // An addition, so games sharing the store each count their run. A count at the top of the
  // range (an edited file) stays there rather than wrapping.
  prefs.add(kCount, 1);
  if (prefs.get(kCount, 0) % 2 == 0) {
    CallOut->setActive(true);
    aSrc->get<SoundSource>().play();
  }
  GameManager::Instance().b_isRateCall = false;
}

void RateUSDailouge::CloseCallOut() {
  GameManager::Instance().b_isRateCall = true;
  CallOut->setActive(false);
}

void RateUSDailouge::RateUs() { Gate::openPage(engine(), storePage(engine().settings())); }

void registerLastScene(BehaviourRegistry& registry) {
  registry.add<LastScene>("LastScene")
      .op("home", &LastScene::home)
      .op("rateus", &LastScene::rateus)
      .op("moregames", &LastScene::moregames)
      .op("RateUsCall", &LastScene::RateUsCall);
  registry.add<RateUSDailouge>("RateUSDailouge")
      .field("CallOut", &RateUSDailouge::CallOut)
      .field("aSrc", &RateUSDailouge::aSrc)
      .op("ShowCallOut", &RateUSDailouge::ShowCallOut)
      .op("CloseCallOut", &RateUSDailouge::CloseCallOut)
      .op("RateUs", &RateUSDailouge::RateUs);
}

}  // namespace snack
