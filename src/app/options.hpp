#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/adsdk.hpp"

namespace snack {

/// The longest stretch of game time --seconds or a script command may ask for: one day.
/// Anything longer is a typo, and a day of frames at 1000 a second still fits in an int.
inline constexpr double kMaxRunSeconds = 86400;

/// The window's and the screenshots' size when --screen does not give one: a 9:16 phone.
inline constexpr int kDefaultScreenWidth = 540, kDefaultScreenHeight = 960;

/// File names given from outside are cut after this many characters in messages.
inline constexpr std::size_t kShownPathChars = 1024;

/// A command line the game cannot run with; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The largest window or screenshot side --screen takes, in pixels: beyond any screen made,
/// and a picture that size still fits in memory.
inline constexpr int kMaxScreenSide = 8192;

struct Screenshot {
  double time = 0;  // game seconds
  std::filesystem::path file;
};

/// Everything the command line can say.
struct Options {
  bool headless = false;
  bool help = false;
  bool fullscreen = false;
  std::optional<std::string> scene;
  std::vector<std::pair<std::string, std::string>> set;       // game-state field, value (in order)
  std::vector<std::pair<std::string, std::string>> settings;  // setting name, value (in order)
  std::optional<std::filesystem::path> script;
  std::optional<double> seconds;
  int fps = 60;
  std::optional<std::uint64_t> seed;
  AdMode ads = AdMode::Ready;
  std::optional<std::filesystem::path> dataDir;
  std::vector<std::string> trace;  // "sound", "particles", "gate"
  std::optional<std::filesystem::path> assets;
  std::vector<Screenshot> screenshots;
  int screenWidth = kDefaultScreenWidth, screenHeight = kDefaultScreenHeight;  // the window's and the screenshots' size, pixels
  bool stats = false;  // print frame times, frames drawn and peak memory at exit

  float frameTime() const { return 1.0f / static_cast<float>(fps); }
};

/// What --stats prints at exit: how long each frame's work took (input, step, drawing and
/// present, not the wait for the next frame's time), the slowest frames with where they came,
/// and the process's peak memory.
class RunStats {
 public:
  /// A frame is slow when its work alone takes longer than a 60 Hz display's frame, 16.7 ms.
  static constexpr double kSlowSeconds = 0.0167;
  static constexpr std::size_t kSlowestShown = 5;

  /// One frame's work took `seconds`; it ended at game time `gameTime` in scene `scene`.
  void add(double seconds, double gameTime = 0, std::string_view scene = {});
  std::size_t frames() const { return frames_.size(); }
  /// The first frame was shown `sinceStart` seconds after the process started, at the wall
  /// clock `clock` (Unix seconds: a script that noted when it started the game subtracts).
  void firstShown(double sinceStart, double clock) { firstShown_ = {sinceStart, clock}; }
  /// After a frame in which the process's high-water mark of memory rose: what the caches held
  /// then (`madeOf`, such as "sprite textures 30.1 MiB, ..."), reported with the peak.
  void peakRose(double gameTime, std::string_view scene, std::string madeOf);
  /// "stats: frames N, frame ms p50 A p99 B max C, peak memory M MiB", then
  /// "stats: K slow frames (over 16.7 ms) after the first; slowest: 21.3 ms at 118.92 s in Scene3, ...",
  /// then, in the window, "stats: first frame shown 142.0 ms after the process started, at clock 1767171234.567890"
  std::string report() const;

 private:
  struct Slow {
    float ms;
    double gameTime;
    std::string scene;
  };
  std::vector<float> frames_;
  std::size_t slowCount_ = 0;
  std::vector<Slow> slowest_;  // the slowest frames after the first, slowest first
  std::optional<std::pair<double, double>> firstShown_;
  std::string peakMadeOf_;
};

/// Parses argv[1..]; throws UsageError. Both "--scene NAME" and "--scene=NAME" are accepted.
Options parseOptions(const std::vector<std::string>& args);
Options parseOptions(int argc, char** argv);

/// The text --help prints and usage errors end with.
std::string usage();

/// Where stored integers live by default: $XDG_DATA_HOME/snackcart, else ~/.local/share/snackcart.
std::filesystem::path defaultDataDir();

/// The assets folder: --assets, else the one the build was made from, else ./assets next to
/// the executable (`argv0`).
std::filesystem::path resolveAssetDir(const Options& options, const std::string& argv0);

}  // namespace snack
