#pragma once
#include <functional>
#include <string>
#include <vector>

namespace snack {

enum class AdResult { Failed, Skipped, Finished };
const char* adResultName(AdResult r);

/// The video-advertising SDK as the game sees it.
class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual bool isSupported() const = 0;
  virtual bool isInitialized() const = 0;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isReady(const std::string& placement) const = 0;
  virtual void show(const std::string& placement) = 0;
  /// The callback arrives on the main thread in a later frame, never inside show().
  virtual void show(const std::string& placement, std::function<void(AdResult)> onResult) = 0;
  /// Called by the engine at the start of every frame.
  virtual void deliver() = 0;
};

/// What the simulated SDK does: every placement ready, none ready, the player skips, or the show fails.
enum class AdMode { Ready, Unready, Skip, Fail };

/// A stand-in SDK with scripted answers. `event` receives "interstitial", "rewarded finished" ...
/// for the headless output; `visible` is what the window draws while an advert is up.
class SimulatedAdSdk : public AdSdk {
 public:
  /// `onError` receives what a throwing result callback threw; the others still run. Without
  /// it, deliver() rethrows the first such error once every due callback has run.
  explicit SimulatedAdSdk(AdMode mode, std::function<void(const std::string&)> event = {},
                          std::function<void(const std::string&)> onError = {});
  bool isSupported() const override { return true; }
  bool isInitialized() const override { return initialized_; }
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(const std::string& placement) const override;
  void show(const std::string& placement) override;
  void show(const std::string& placement, std::function<void(AdResult)> onResult) override;
  void deliver() override;

  AdMode mode() const { return mode_; }
  void setMode(AdMode m) { mode_ = m; }
  const std::string& gameId() const { return gameId_; }

  /// The advert on screen, for the window's card; empty when none.
  struct Showing {
    std::string placement;
    bool rewarded = false;
  };
  const std::vector<Showing>& showing() const { return showing_; }

 private:
  AdMode mode_;
  std::function<void(const std::string&)> event_;
  std::function<void(const std::string&)> onError_;
  bool initialized_ = false;
  std::string gameId_;
  std::vector<std::function<void()>> due_;
  std::vector<Showing> showing_;
};

}  // namespace snack
