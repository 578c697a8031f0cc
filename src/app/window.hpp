#pragma once
// The game in a window or a browser page, and screenshots of the running game for headless runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "platform/engine/engine.hpp"
#include "platform/sdl/window.hpp"

namespace snack {

class OffscreenRenderer;

/// Runs the game in a window until the player closes it or the game quits. Returns the exit
/// status as runHeadless does: 0 done, 1 the game cannot start, 2 a bad command line or script.
int runWindow(const Options& options);

/// One shown frame, as the page's figures take it.
struct ShownFrame {
  double ms = 0;          // the frame's work: input, step, drawing, presenting
  bool first = false;     // the game's first frame
  double gameTime = 0;    // at the frame's end
  std::string opened;     // the scene this frame opened; empty when it went on with one
};

/// The window these options open, its answer to the GL question kept in `dataDir` (the
/// folder of the stored integers), so a start asks it once a machine.
WindowConfig windowConfigFor(const Options& options, const std::filesystem::path& dataDir);

/// The game in a window or a page: one body, init / frame / quit, driven frame by frame by the
/// desktop loop (runWindow) or by the browser's animation frame. Both get the same frame: the
/// step or the script's, --seconds, the next scene made ready, the scene checks' findings,
/// the stored integers written when the game goes to the background, and --stats.
class WindowGame {
 public:
  explicit WindowGame(const Options& options);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  /// Opens the window and starts the game on its first scene, its art made. Empty when it
  /// runs; else the exit status, the reason said on stderr and kept in ended().
  std::optional<int> init();
  /// One frame. False once the run is over: the window closed, the game quit, the script (and
  /// --seconds after it) done, or an error, said on stderr. In the background (a phone's app
  /// switch, the page hidden) a frame does nothing: the game stands still where it was.
  bool frame();
  /// Waits for the next frame's time (the desktop loop; the browser paces the page itself).
  void pace();
  /// After the last frame: what the scene checks found, the --stats report, the stored integers
  /// written and the engine stopped. Returns the exit status, as runHeadless does.
  int quit();

  /// Called after each shown frame (the page hands it to its script).
  void onShown(std::function<void(const ShownFrame&)> listener);
  /// Why the run ended: empty, or what stopped it.
  const std::string& ended() const;
  /// The running game; only between init() and quit().
  Engine& engine();

 private:
  struct Parts;
  bool end(int status = 0, const std::string& why = {}, const std::string& message = {});
  std::unique_ptr<Parts> p_;
};

/// Takes the --screenshot shots: each when game time first reaches its time, drawn off screen
/// exactly as the window draws (advert card included).
class Screenshots {
 public:
  /// Throws DataError when the font is missing (only when there are shots to take).
  Screenshots(const AssetCatalogue& assets, const Settings& settings, std::vector<Screenshot> shots,
              int width = kDefaultScreenWidth, int height = kDefaultScreenHeight);
  ~Screenshots();
  /// Call after every frame. Throws std::runtime_error naming a file that cannot be written.
  void maybeCapture(Engine& engine, const SimulatedAdSdk* ads = nullptr);
  bool done() const { return next_ >= shots_.size(); }

 private:
  std::vector<Screenshot> shots_;  // by time
  std::size_t next_ = 0;
  std::unique_ptr<OffscreenRenderer> target_;
};

}  // namespace snack
