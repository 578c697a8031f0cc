#include "shell/corner.hpp"

#include <algorithm>
#include <span>

#include "shell/gate.hpp"
#include "shell/language.hpp"
#include "shell/rest.hpp"
#include "shell/volumes.hpp"
#include "shell/web_pages.hpp"

namespace snack {

namespace {
// The step of `steps` a stored value stands at, or the nearest below it.
std::size_t stepAt(std::span<const int> steps, int value) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i] <= value) at = i;
  return at;
}

// One step along `steps` from where `value` stands, held at the ends.
int stepped(std::span<const int> steps, int value, int by) {
  const auto at = static_cast<int>(stepAt(steps, value)) + by;
  return steps[static_cast<std::size_t>(std::clamp(at, 0, static_cast<int>(steps.size()) - 1))];
}
}  // namespace

GameObject& ParentsCorner::part(const char* name) const { return engine().findAny(name); }

void ParentsCorner::say(const char* name, const std::string& text) const { part(name).get<TextMesh>().setText(text); }

bool ParentsCorner::isOpen() const {
  const GameObject* p = engine().tryFindAny(kPanel);
  return p && p->activeSelf();
}

void ParentsCorner::open() {
  part(kPanel);  // a menu without the panel opens nothing, and says so
  auto self = std::static_pointer_cast<ParentsCorner>(shared_from_this());
  Gate::ask(engine(), [self] {
    Engine& e = self->engine();
    GameObject& panel = self->part(kPanel);
    self->part(kConfirm).setActive(false);
    panel.setActive(true);
    e.pushModal(panel);
    // The grown-up is here: the privacy page needs no second question while the corner is up.
    Gate::trustGrownUp(e, true);
    self->show();
    e.log("parents' corner");
  });
}

void ParentsCorner::close() {
  Engine& e = engine();
  GameObject& panel = part(kPanel);
  part(kConfirm).setActive(false);
  panel.setActive(false);
  e.popModal(panel);
  Gate::trustGrownUp(e, false);
}

void ParentsCorner::show() {
  Engine& e = engine();
  const Texts& t = e.texts();
  auto percent = [&](int p) { return p == 0 ? t.say("corner.off") : std::to_string(p) + " %"; };
  say(kMusicValue, percent(musicVolume(e)));
  say(kSoundsValue, percent(soundVolume(e)));
  const int limit = kLimitSteps[stepAt(kLimitSteps, e.prefs().get(PlayTime::kSetting, 0))];
  say(kLimitValue, limit == 0 ? t.say("corner.off") : t.say("corner.minutes", {{"n", std::to_string(limit)}}));
  const int choice = languageChoice(e);
  say(kLanguageValue, choice == 0 ? t.say("corner.automatic", {{"name", t.nameOf(deviceLanguage(e))}})
                                  : t.nameOf(kLanguages[static_cast<std::size_t>(choice - 1)]));
}

void ParentsCorner::tick() {
  // The choice answers with a sound at the effects' new volume, so a parent hears the level.
  if (GameObject* s = engine().tryFindAny(kTick))
    if (SoundSource* sound = s->tryGet<SoundSource>()) sound->play();
}

void ParentsCorner::stepMusic(int by) {
  Engine& e = engine();
  setMusicVolume(e, stepped(kVolumeSteps, musicVolume(e), by));
  show();
}

void ParentsCorner::stepSounds(int by) {
  Engine& e = engine();
  setSoundVolume(e, stepped(kVolumeSteps, soundVolume(e), by));
  show();
  tick();
}

void ParentsCorner::stepLimit(int by) {
  Engine& e = engine();
  e.prefs().set(PlayTime::kSetting, stepped(kLimitSteps, e.prefs().get(PlayTime::kSetting, 0), by));
  show();
  tick();
}

void ParentsCorner::stepLanguage(int by) {
  Engine& e = engine();
  const int count = static_cast<int>(kLanguages.size()) + 1;  // the device's, then each language
  chooseLanguage(e, ((languageChoice(e) + by) % count + count) % count);
  show();
  tick();
}

void ParentsCorner::privacy() { Gate::openPage(engine(), privacyPolicyPage(engine().settings())); }

void ParentsCorner::startAgain() {
  part(kConfirm).setActive(true);
  tick();
}

void ParentsCorner::confirmClear() {
  Engine& e = engine();
  for (const char* key : kProgress) e.prefs().set(key, 0);
  e.log("progress cleared");
  part(kConfirm).setActive(false);
  tick();
}

void ParentsCorner::confirmKeep() { part(kConfirm).setActive(false); }

void registerCorner(BehaviourRegistry& registry) {
  registry.add<ParentsCorner>("ParentsCorner")
      .op("open", &ParentsCorner::open)
      .op("close", &ParentsCorner::close)
      .op("musicDown", &ParentsCorner::musicDown)
      .op("musicUp", &ParentsCorner::musicUp)
      .op("soundsDown", &ParentsCorner::soundsDown)
      .op("soundsUp", &ParentsCorner::soundsUp)
      .op("limitDown", &ParentsCorner::limitDown)
      .op("limitUp", &ParentsCorner::limitUp)
      .op("languagePrev", &ParentsCorner::languagePrev)
      .op("languageNext", &ParentsCorner::languageNext)
      .op("privacy", &ParentsCorner::privacy)
      .op("startAgain", &ParentsCorner::startAgain)
      .op("confirmClear", &ParentsCorner::confirmClear)
      .op("confirmKeep", &ParentsCorner::confirmKeep);
}

}  // namespace snack
