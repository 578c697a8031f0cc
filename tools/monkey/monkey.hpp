#pragma once
// The random-input monkey: plays the real game with what a finger and the back key could do
// (taps, drags, holds, back-key presses, waits), seeded, and reports what a child must never
// meet: a crash, an error line the game does not promise for that input, a screen with nothing
// left to touch, memory that grows with time. It only drives InputState and steps the engine.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/scene/scene.hpp"

namespace snack {
class BehaviourRegistry;
class AssetCatalogue;
class Engine;
}  // namespace snack

namespace snack::monkey {

enum class EventKind { Tap, Drag, Hold, Back, Wait };

/// One thing the monkey did, as it can be read back in a report.
struct Event {
  EventKind kind = EventKind::Wait;
  Vec3 from{}, to{};              // world units
  std::string fromName, toName;   // the objects aimed at, when any
  double seconds = 0;             // drag/hold travel, back hold, wait
  double holdSeconds = 0;         // hold: time at `to` before the release
  double time = 0;                // game time when it began
  std::string scene;              // the scene it began in
};
std::string describe(const Event& e);

/// Fixture scenes instead of the shipped ones (the monkey's own tests).
using CatalogueMaker = std::function<SceneCatalogue(const BehaviourRegistry&, const AssetCatalogue&)>;

struct Config {
  std::uint64_t seed = 1;
  long events = 1000;                     // events for this start
  std::optional<std::string> startScene;  // none: the normal start (the first scene of the build order)
  double gameSeconds = 0;                 // > 0: also stop after this much game time
  double sampleEvery = 180;               // game seconds between memory samples
  double deadEndLimit = 15;               // game seconds with nothing to touch that count as a dead end
  std::size_t lastEvents = 12;            // events kept for a finding's report
  bool recordEvents = false;              // keep every event's description (replay tests)
  bool echo = false;                      // print the game's log lines and the events to stderr (a replay)
  CatalogueMaker catalogue;               // empty: the shipped scenes
};

struct Finding {
  std::string what;
  std::string scene;
  double time = 0;
  long event = 0;                       // index of the event during which it happened
  std::vector<std::string> lastEvents;  // the events before it, oldest first
};

struct MemorySample {
  double time = 0;  // game seconds since the start
  std::size_t objects = 0, tweens = 0, sequences = 0;
  long rssKb = 0;
};

struct Report {
  long events = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
  long restarts = 0;  // the game quit (the exit dialog's door) and was started again
  std::map<std::string, long> eventsPerScene;
  std::map<std::string, long> loadsPerScene;
  std::map<std::string, long> promisedErrors;  // promised error lines seen, by text
  std::vector<Finding> findings;               // the run stops at the first
  std::vector<MemorySample> samples;
  std::vector<std::string> eventLog;  // with Config::recordEvents
};

/// Plays one start: a fresh game (its process-wide state reset), one engine at a time, 1/60 s
/// frames, the simulated ad SDK ready. When the game quits it is started again the same way.
Report run(const Config& config);

/// Whether memory stayed flat: empty when it did, else what grew. Needs samples over at least
/// four sampling periods; fewer say nothing. The median count of the second half may not pass
/// the first half's by more than half of it plus a margin; the process size by more than
/// `rssSlackKb`.
std::string memoryGrowth(const std::vector<MemorySample>& samples, long rssSlackKb = 32 * 1024);

/// The process's resident size in KiB (from /proc), 0 where it cannot be read.
long residentKb();

}  // namespace snack::monkey
