#pragma once
// The headless test fixture: a real engine stepped at a fixed 1/60 s, with the log captured
// line by line in the same format headless runs print. Making one resets the process-wide state.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/adsdk.hpp"
#include "platform/engine/engine.hpp"
#include "support/process_state.hpp"

#include <gtest/gtest.h>

namespace snack::test {

struct RecordingBrowser : Browser {
  std::vector<std::string> opened;
  void open(const std::string& url) override { opened.push_back(url); }
};

/// What the game handed the sound backend: every play at the volume it sounds at, every stop,
/// every change of a voice's volume, in order.
struct RecordingAudio : AudioOut {
  struct Call {
    enum class Kind { Play, Stop, Volume } kind;
    std::uint64_t voice;
    std::string clip;  // the voice's clip
    float volume;      // Play, Volume: what it sounds at from then on
  };
  std::vector<Call> calls;
  void play(std::uint64_t voice, const std::string& clip, float volume, bool loop) override;
  void stop(std::uint64_t voice) override;
  void setVolume(std::uint64_t voice, float volume) override;
  /// The volume last given to the latest voice that played this clip; none once it was stopped
  /// (or when it never played).
  std::optional<float> volumeOf(const std::string& clip) const;

 private:
  std::map<std::uint64_t, std::string> clips_;  // voice -> its clip, until stopped
};

struct CapturedLine {
  double time;
  LogSink::Kind kind;
  std::string text;
  std::string formatted;  // "[1.250] in bowl"
};

struct CapturingLog : LogSink {
  std::vector<CapturedLine> lines;
  bool echo = false;
  void write(double time, Kind kind, const std::string& text) override;
};

class Headless {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  /// An engine with the game's behaviours registered (plus `extraTypes`, for test-only
  /// behaviours) and the real assets catalogue, in a process as fresh as resetProcessState
  /// makes it: set the game state a test needs after this.
  explicit Headless(std::function<void(BehaviourRegistry&)> extraTypes = {}, AdMode ads = AdMode::Ready);
  ~Headless();

  Engine& engine() const { return *engine_; }
  BehaviourRegistry& registry() { return registry_; }
  AssetCatalogue& assets() { return assets_; }
  MemoryStoredInts& prefs() { return prefs_; }
  RecordingBrowser& browser() { return browser_; }
  RecordingAudio& audio() { return audio_; }
  SimulatedAdSdk& ads() { return *ads_; }

  // --- scenes ---
  /// Loads a scene of assets/scenes by name (the real build order).
  void loadScene(const std::string& name);
  /// Loads an inline JSON scene; its errors throw DataError.
  void loadJson(const std::string& json, const std::string& name = "Fixture");
  /// An inline JSON scene read as if it were a file of assets/scenes, so the parts it names are
  /// the shipped ones (the grown-ups' gate).
  void loadJsonBeside(const std::string& json, const std::string& name = "Fixture");
  /// Several inline scenes as the build order (name, JSON), loading the first.
  void loadJsonScenes(const std::vector<std::pair<std::string, std::string>>& scenes);

  // --- time ---
  void frame(int n = 1);
  /// Runs frames for `s` seconds (rounded to whole frames).
  void seconds(double s);
  /// Runs until `pred` holds or `limit` seconds pass; returns whether it held.
  bool until(const std::function<bool()>& pred, double limit = 30);
  double time() const { return engine_->time(); }

  // --- pointer (world units) ---
  void pointerAt(Vec3 world);
  void press(Vec3 world);
  void press(const std::string& object);
  void move(Vec3 world);
  void release();
  /// Press at the object, move in a line to `to` over `s` seconds (one step per frame), release.
  void drag(const std::string& from, Vec3 to, double s = 0.5, bool letGo = true);
  void drag(const std::string& from, const std::string& to, double s = 0.5, bool letGo = true);
  void tap(const std::string& object);
  void back(double s = kFrame);

  // --- objects ---
  GameObject& obj(const std::string& name) const;  // active or not; fails the test when absent
  GameObject* tryObj(const std::string& name) const;
  /// How many live objects have this name (kept-alive and inactive ones included).
  int count(const std::string& name) const;
  Vec3 pos(const std::string& name) const { return obj(name).position(); }
  std::string sprite(const std::string& name) const;
  template <class T>
  T& get(const std::string& name) const { return obj(name).get<T>(); }

  // --- log ---
  const std::vector<CapturedLine>& lines() const { return log_.lines; }
  /// The formatted lines ("[t] text") from index `from` on.
  std::vector<std::string> log(std::size_t from = 0) const;
  /// Only the texts, without times, of one kind (Info by default).
  std::vector<std::string> texts(LogSink::Kind kind = LogSink::Kind::Info) const;
  std::vector<std::string> errors() const { return texts(LogSink::Kind::Error); }
  /// Time of the first line with exactly this text, if any.
  std::optional<double> timeOf(const std::string& text) const;
  bool has(const std::string& text) const { return timeOf(text).has_value(); }
  void clearLog() { log_.lines.clear(); }
  void echo(bool on) { log_.echo = on; }

  // --- engine events ("# load Scene1", "# group 3", "# ad interstitial") ---
  /// The texts of the event lines, in order ("load Scene1").
  std::vector<std::string> events() const { return texts(LogSink::Kind::Event); }
  /// Times of the event lines with exactly this text, in order.
  std::vector<double> eventTimes(const std::string& text) const;
  /// Time of the first event line with exactly this text, if any.
  std::optional<double> eventTime(const std::string& text) const;
  /// Time of the first event line with exactly this text at `from` or later, if any.
  std::optional<double> eventAfter(const std::string& text, double from) const;
  /// The scenes of the "load" events, in order ("Loading1", "Scene1").
  std::vector<std::string> loads() const;

 private:
  void loadJsonAs(const std::string& json, const std::string& name, const std::string& file);
  BehaviourRegistry registry_;
  AssetCatalogue assets_;
  MemoryStoredInts prefs_;
  RecordingBrowser browser_;
  RecordingAudio audio_;
  CapturingLog log_;
  std::unique_ptr<SimulatedAdSdk> ads_;
  std::unique_ptr<Engine> engine_;
};

/// The one error line a normal play logs, and logs many times: each exit of station 2's rolling
/// pin ends in station 3's griddle routine, which finds no discs in station 2 and stops at its
/// first look-up.
inline constexpr const char* kGriddleRoutineInStation2 = "no object named \"do2\"";

/// Exact float comparison helper for positions: equal within 1e-4 world units.
::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f);

}  // namespace snack::test
