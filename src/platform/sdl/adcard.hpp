#pragma once
// The card the window draws over the game while the advertising SDK shows an advert.
#include <string>
#include <vector>

#include "platform/services/adsdk.hpp"
#include "platform/services/texts.hpp"

namespace snack {

class Engine;
class Renderer;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct AdCardLayout {
  ScreenRect card, control;
};
AdCardLayout adCardLayout(int width, int height);

/// An interstitial can be closed after this long; a rewarded video counts this long down.
constexpr double kAdCloseAfter = 5.0;
constexpr double kRewardedSeconds = 15.0;

enum class AdControl { None, Close, Skip };
/// The control under a pixel, when it can be used at that moment (`shown` seconds in).
AdControl adControlAt(const SimulatedAdSdk::Showing& ad, double shown, int width, int height, float x,
                      float y);

/// Draws the card for the advert on screen, `shown` seconds after it came up, its words in the
/// language `texts` speaks.
void drawAdCard(Renderer& r, const Texts& texts, const SimulatedAdSdk::Showing& ad, double shown);

/// How long the advert on screen has been up: a new placement on screen starts it again.
class AdCardClock {
 public:
  /// Seconds since the current advert came up, or a negative value when none is showing.
  double update(const std::vector<SimulatedAdSdk::Showing>& showing, double now);

 private:
  std::string placement_;
  bool rewarded_ = false;
  double since_ = -1;
};

/// One whole frame as the player sees it: the game, then the card of an advert on screen.
/// Returns whether a card is up (the game's pointer is held off meanwhile).
bool drawFrame(Renderer& r, Engine& engine, const SimulatedAdSdk* ads, AdCardClock& clock);

}  // namespace snack
