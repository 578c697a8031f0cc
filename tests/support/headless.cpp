#include "support/headless.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "app/registry.hpp"
#include "platform/services/logline.hpp"
#include "platform/scene/scene.hpp"

namespace snack::test {

void CapturingLog::write(double time, Kind kind, const std::string& text) {
  lines.push_back({time, kind, text, formatLogLine(time, kind, text)});
  if (echo) std::cerr << lines.back().formatted << '\n';
}

void RecordingAudio::play(std::uint64_t voice, const std::string& clip, float volume, bool) {
  calls.push_back({Call::Kind::Play, voice, clip, volume});
  clips_[voice] = clip;
}

void RecordingAudio::stop(std::uint64_t voice) {
  auto it = clips_.find(voice);
  calls.push_back({Call::Kind::Stop, voice, it == clips_.end() ? "" : it->second, 0});
  if (it != clips_.end()) clips_.erase(it);
}

void RecordingAudio::setVolume(std::uint64_t voice, float volume) {
  auto it = clips_.find(voice);
  calls.push_back({Call::Kind::Volume, voice, it == clips_.end() ? "" : it->second, volume});
}

std::optional<float> RecordingAudio::volumeOf(const std::string& clip) const {
  auto play = std::find_if(calls.rbegin(), calls.rend(),
                           [&](const Call& c) { return c.kind == Call::Kind::Play && c.clip == clip; });
  if (play == calls.rend()) return std::nullopt;
  std::optional<float> volume = play->volume;
  for (auto c = play.base(); c != calls.end(); ++c) {
    if (c->voice != play->voice) continue;
    if (c->kind == Call::Kind::Volume) volume = c->volume;
    else volume.reset();  // stopped, or playing another clip now
  }
  return volume;
}

Headless::Headless(std::function<void(BehaviourRegistry&)> extraTypes, AdMode ads)
    : assets_(SNACK_SOURCE_DIR "/assets") {
  resetProcessState();
  registerGameBehaviours(registry_);
  if (extraTypes) extraTypes(registry_);
  ads_ = std::make_unique<SimulatedAdSdk>(ads, [this](const std::string& e) {
    if (engine_) engine_->event("ad " + e);
  });
  Engine::Services services;
  services.log = &log_;
  services.prefs = &prefs_;
  services.browser = &browser_;
  services.audio = &audio_;
  services.ads = ads_.get();
  engine_ = std::make_unique<Engine>(registry_, assets_, services);
  // The shipped tables, read once a test process; English spoken, as a headless run does with
  // no language asked for.
  static const Texts shipped = Texts::load(SNACK_SOURCE_DIR "/assets/texts");
  engine_->setTexts(shipped);
}

Headless::~Headless() = default;

void Headless::loadScene(const std::string& name) {
  SceneLoader loader(registry_, assets_);
  // The scene folder is read again on each call and replaces the catalogue set before.
  engine_->setCatalogue(SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader));
  engine_->loadSceneNow(name);
}

void Headless::loadJsonAs(const std::string& json, const std::string& name, const std::string& file) {
  SceneLoader loader(registry_, assets_);
  SceneCatalogue cat;
  cat.add(loader.parseText(json, name, file));
  engine_->setCatalogue(std::move(cat));
  engine_->loadSceneNow(name);
}

void Headless::loadJson(const std::string& json, const std::string& name) { loadJsonAs(json, name, name + ".json"); }

void Headless::loadJsonBeside(const std::string& json, const std::string& name) {
  // Passing the shipped scene's path gives the loader the same file location as the real scene,
  // though the text comes from the test.
  loadJsonAs(json, name, SNACK_SOURCE_DIR "/assets/scenes/" + name + ".json");
}

int Headless::count(const std::string& name) const {
  int n = 0;
  for (GameObject* o : engine_->objects()) n += o->name() == name ? 1 : 0;
  return n;
}

void Headless::loadJsonScenes(const std::vector<std::pair<std::string, std::string>>& scenes) {
  SceneLoader loader(registry_, assets_);
  SceneCatalogue cat;
  for (auto& [name, json] : scenes) cat.add(loader.parseText(json, name, name + ".json"));
  engine_->setCatalogue(std::move(cat));
  // The first scene of the list opens and the rest wait in the catalogue, so the list must not be
  // empty.
  engine_->loadSceneNow(scenes.front().first);
}

void Headless::frame(int n) {
  for (int i = 0; i < n; ++i) engine_->step(1.0 / 60.0);
}

// Rounded because a quotient such as 0.2 / kFrame can fall just short of a whole number, and
// cutting it off would lose a frame.
void Headless::seconds(double s) { frame(static_cast<int>(std::lround(s / kFrame))); }

bool Headless::until(const std::function<bool()>& pred, double limit) {
  const int frames = static_cast<int>(std::lround(limit / kFrame));
  // The condition is asked before each frame and once more after the last, so a limit of 0 still
  // asks once.
  for (int i = 0; i < frames; ++i) {
    if (pred()) return true;
    frame();
  }
  return pred();
}

// Converted with the camera as it is now. The pointer does not follow if the camera moves later.
void Headless::pointerAt(Vec3 world) { engine_->input().pointer = engine_->camera().worldToScreen(world); }

void Headless::press(Vec3 world) {
  pointerAt(world);
  engine_->input().pointerDown = true;
  frame();
}

void Headless::press(const std::string& object) { press(obj(object).position()); }

// The button is left as it was, so after a press this is a drag and otherwise a hover.
void Headless::move(Vec3 world) {
  pointerAt(world);
  frame();
}

void Headless::release() {
  engine_->input().pointerDown = false;
  frame();
}

void Headless::drag(const std::string& from, Vec3 to, double s, bool letGo) {
  const Vec3 start = obj(from).position();
  press(start);
  // At least one step, so a drag of 0 s still reaches its target.
  const int steps = std::max(1, static_cast<int>(std::lround(s / kFrame)));
  for (int i = 1; i <= steps; ++i) {
    // Runs from 1/steps up to 1: with four steps the pointer stands at 0.25, 0.5, 0.75 and then on
    // the target.
    const float f = static_cast<float>(i) / static_cast<float>(steps);
    move(start + (to - start) * f);
  }
  if (letGo) release();
}

void Headless::drag(const std::string& from, const std::string& to, double s, bool letGo) {
  // The target's position is read before the press, so an object that moves during the drag is not
  // followed.
  drag(from, obj(to).position(), s, letGo);
}

void Headless::tap(const std::string& object) {
  press(object);
  release();
}

void Headless::back(double s) {
  engine_->input().backDown = true;
  // Held for one frame at least, or the game would not see it. The key comes up without a step,
  // and the next frame notices.
  frame(std::max(1, static_cast<int>(std::lround(s / kFrame))));
  engine_->input().backDown = false;
}

GameObject* Headless::tryObj(const std::string& name) const { return engine_->tryFindAny(name); }

GameObject& Headless::obj(const std::string& name) const {
  GameObject* o = tryObj(name);
  // Throwing names the missing object, where a null reference would bring down the whole test
  // program.
  if (!o) throw std::runtime_error("test fixture: no object named \"" + name + "\"");
  return *o;
}

std::string Headless::sprite(const std::string& name) const { return get<SpriteRenderer>(name).sprite(); }

std::vector<std::string> Headless::log(std::size_t from) const {
  std::vector<std::string> out;
  // With `from` set to an earlier line count, this gives what was logged since.
  for (std::size_t i = from; i < log_.lines.size(); ++i) out.push_back(log_.lines[i].formatted);
  return out;
}

std::vector<std::string> Headless::texts(LogSink::Kind kind) const {
  std::vector<std::string> out;
  for (auto& l : log_.lines)
    if (l.kind == kind) out.push_back(l.text);
  return out;
}

std::optional<double> Headless::timeOf(const std::string& text) const {
  for (auto& l : log_.lines)
    if (l.text == text) return l.time;
  return std::nullopt;
}

std::vector<double> Headless::eventTimes(const std::string& text) const {
  std::vector<double> out;
  for (auto& l : log_.lines)
    if (l.kind == LogSink::Kind::Event && l.text == text) out.push_back(l.time);
  return out;
}

std::optional<double> Headless::eventTime(const std::string& text) const {
  // Minus infinity as the lower bound lets the first matching event through, whatever its time.
  return eventAfter(text, -std::numeric_limits<double>::infinity());
}

std::optional<double> Headless::eventAfter(const std::string& text, double from) const {
  // A tolerance of a nanosecond: `from` is often a time read from another line of this log.
  for (auto& l : log_.lines)
    if (l.kind == LogSink::Kind::Event && l.text == text && l.time >= from - 1e-9) return l.time;
  return std::nullopt;
}

std::vector<std::string> Headless::loads() const {
  static const std::string prefix = "load ";
  std::vector<std::string> out;
  for (auto& l : log_.lines)
    if (l.kind == LogSink::Kind::Event && l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
  return out;
}

::testing::AssertionResult near(Vec3 a, Vec3 e, float tol) {
  // The tolerance holds for each axis by itself and includes its limit. A NaN fails every
  // comparison and so counts as not near.
  if (std::abs(a.x - e.x) <= tol && std::abs(a.y - e.y) <= tol && std::abs(a.z - e.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << e.x << ", "
                                       << e.y << ", " << e.z << ")";
}

}  // namespace snack::test
