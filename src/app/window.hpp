#pragma once
// The game in a window, and screenshots of the running game for headless runs.
#include <memory>
#include <vector>

#include "app/options.hpp"
#include "platform/engine/engine.hpp"

namespace snack {

class OffscreenRenderer;

/// Runs the game in a window until the player closes it or the game quits. Returns the exit
/// status as runHeadless does: 0 done, 1 the game cannot start, 2 a bad command line or script.
int runWindow(const Options& options);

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
