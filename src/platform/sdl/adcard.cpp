#include "platform/sdl/adcard.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/sdl/renderer.hpp"

namespace snack {

namespace {
// Colours are 0xRRGGBBAA: the shade is black at alpha 0xc8, so the game still shows through.
constexpr unsigned kDim = 0x000000c8u, kCard = 0xfff6e8ffu, kInk = 0x3a2a1affu, kMuted = 0x9a8a7affu;
constexpr unsigned kButton = 0xff8a3dffu, kButtonOff = 0xd8cfc4ffu, kWhite = 0xffffffffu, kNone = 0;

// Rounds up, so 2.3 s into 5 reads 3, and never goes below 0. The tiny subtraction stops
// floating-point noise from turning 3.0000000001 into 4.
int secondsLeft(double total, double shown) {
  return std::max(0, static_cast<int>(std::ceil(total - shown - 1e-9)));
}
}  // namespace

AdCardLayout adCardLayout(int width, int height) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  AdCardLayout l;
  l.card = {w * 0.08f, h * 0.2f, w * 0.84f, h * 0.6f};
  // Large enough for a small finger, in the card's top-right corner.
  const float c = std::max(48.0f, std::min(w, h) * 0.14f);
  // Inset by 3% of the width on both axes: at 400x800 the side is 56 and the corner lands at (300,
  // 172).
  l.control = {l.card.x + l.card.w - c - w * 0.03f, l.card.y + w * 0.03f, c, c};
  return l;
}

AdControl adControlAt(const SimulatedAdSdk::Showing& ad, double shown, int width, int height, float x,
                      float y) {
  const AdCardLayout l = adCardLayout(width, height);
  if (!l.control.contains(x, y)) return AdControl::None;
  if (ad.rewarded) return AdControl::Skip;
  // Must stay the same test as in drawAdCard, or the X would show before or after it can be
  // pressed.
  return shown + 1e-9 >= kAdCloseAfter ? AdControl::Close : AdControl::None;
}

void drawAdCard(Renderer& r, const Texts& texts, const SimulatedAdSdk::Showing& ad, double shown) {
  const int w = r.outputWidth(), h = r.outputHeight();
  const AdCardLayout l = adCardLayout(w, h);
  const float unit = static_cast<float>(std::min(w, h)) / 20.0f;
  r.fillRect(0, 0, static_cast<float>(w), static_cast<float>(h), kDim);
  r.fillRect(l.card.x, l.card.y, l.card.w, l.card.h, kCard);
  const float cx = l.card.x + l.card.w / 2;
  const float inside = l.card.w * 0.9f;
  r.drawText(texts.say(ad.rewarded ? "ad.video" : "ad.advert"), unit * 1.2f, kInk, kNone, cx,
             l.card.y + l.card.h * 0.4f, TextAlign::Center, inside);
  r.drawText(ad.placement, unit * 0.5f, kMuted, kNone, cx, l.card.y + l.card.h * 0.52f, TextAlign::Center);

  const ScreenRect& b = l.control;
  const float bx = b.x + b.w / 2, by = b.y + b.h / 2;
  if (ad.rewarded) {
    const std::string left = texts.say("ad.reward", {{"s", std::to_string(secondsLeft(kRewardedSeconds, shown))}});
    r.drawText(left, unit * 0.7f, kInk, kNone, cx, l.card.y + l.card.h * 0.75f, TextAlign::Center, inside);
    r.fillRect(b.x, b.y, b.w, b.h, kButton);
    r.drawText(texts.say("ad.skip"), b.h * 0.22f, kWhite, kNone, bx, by, TextAlign::Center, b.w * 0.9f);
  } else if (shown + 1e-9 >= kAdCloseAfter) {
    r.fillRect(b.x, b.y, b.w, b.h, kButton);
    r.drawText("X", b.h * 0.4f, kWhite, kNone, bx, by, TextAlign::Center);
  } else {
    // Not usable yet: greyed, with the seconds until it is.
    r.fillRect(b.x, b.y, b.w, b.h, kButtonOff);
    r.drawText(std::to_string(secondsLeft(kAdCloseAfter, shown)), b.h * 0.4f, kWhite, kNone, bx, by,
               TextAlign::Center);
  }
}

double AdCardClock::update(const std::vector<SimulatedAdSdk::Showing>& showing, double now) {
  if (showing.empty()) {
    since_ = -1;
    placement_.clear();
    return -1;
  }
  const auto& ad = showing.back();
  // A negative since_ means no advert was up, so the first frame of one returns 0.
  if (since_ < 0 || ad.placement != placement_ || ad.rewarded != rewarded_) {
    placement_ = ad.placement;
    rewarded_ = ad.rewarded;
    since_ = now;
  }
  return now - since_;
}

bool drawFrame(Renderer& r, Engine& engine, const SimulatedAdSdk* ads, AdCardClock& clock) {
  r.draw(engine);
  if (!ads) return false;
  const double shown = clock.update(ads->showing(), engine.time());
  if (shown < 0) return false;
  drawAdCard(r, engine.texts(), ads->showing().back(), shown);
  return true;
}

}  // namespace snack
