#include "shell/ambient.hpp"

#include "platform/motion/argtween.hpp"
#include "shell/volumes.hpp"

namespace snack {

void BgSoundScript::start() {
  engine().keepAlive(gameObject());
  // Before the sound's first frame, so music that is off never sounds even for one frame.
  if (!musicOn(engine())) play(false);
}

void BgSoundScript::play(bool on) {
  auto& sound = gameObject().get<SoundSource>();
  if (on) {
    if (!sound.isPlaying()) sound.play();
    return;
  }
  // A sound that has not had its first frame may still be due to start by itself, so the flag goes
  // off along with the stop.
  sound.playOnStart = false;
  sound.stop();
}

void BgSoundScript::setMusic(Engine& e, bool on) {
  e.prefs().set(kSetting, on ? 1 : 0);
  applyVolumes(e);
  for (GameObject* o : e.objects())
    for (const auto& c : o->components())
      if (auto* keeper = dynamic_cast<BgSoundScript*>(c.get()); keeper && !c->removed())
        e.guard([&] { keeper->play(on); });
}

void Blinking_effect::start() { Blink(); }

Sequence Blinking_effect::Blink() {
  co_await wait(0.5);
  gameObject().get<SpriteRenderer>().setVisible(false);
  co_await wait(0.7);
  gameObject().get<SpriteRenderer>().setVisible(true);
  // A fresh run, not a loop: this one ends here and the next waits from now.
  Blink();
}

void ButtonEffect::start() {
  Transform& t = gameObject().transform();
  t.setLocalEuler(t.localEuler() + Vec3{0, 0, 5});
  rotateTo(gameObject(),
           ArgTable().set("z", -5).set("loopType", "pingPong").set("speed", 45).set("easeType", "Linear"));
}

void ScaleBtnEffect::start() {
  // The step is absolute, not a percentage: a button at scale 1.0 pulses to 1.03, one at 0.5 to
  // 0.53.
  const Vec3 s = gameObject().transform().localScale();
  scaleTo(gameObject(), ArgTable()
                            .set("x", s.x + 0.03f)
                            .set("y", s.y + 0.03f)
                            .set("time", 0.5)
                            .set("easetype", "OutElastic")
                            .set("loopType", "pingPong"));
}

void registerAmbient(BehaviourRegistry& registry) {
  registry.add<BgSoundScript>("BgSoundScript");
  registry.add<Blinking_effect>("Blinking_effect");
  registry.add<ButtonEffect>("ButtonEffect");
  registry.add<ScaleBtnEffect>("ScaleBtnEffect");
}

}  // namespace snack
