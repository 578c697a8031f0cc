/*
 * Plays an advertising SDK from a script: the mode in force when show() is called decides the
 * outcome. An advert that plays is listed in showing_ at once, and the work of ending it waits in
 * due_ until deliver() runs, which takes it off the list and hands a rewarded show its result. The
 * event callback hears of each show and each rewarded result.
 */
#include "platform/services/adsdk.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace snack {

const char* adResultName(AdResult r) {
  switch (r) {
    case AdResult::Failed:
      return "failed";
    case AdResult::Skipped:
      return "skipped";
    case AdResult::Finished:
      return "finished";
  }
  // Reached only by a value outside the enumerators.
  return "failed";
}

namespace {

std::string withPlacement(const char* what, const std::string& placement) {
  return placement.empty() ? what : std::string(what) + " " + placement;
}

}  // namespace

SimulatedAdSdk::SimulatedAdSdk(AdMode mode, std::function<void(const std::string&)> event,
                               std::function<void(const std::string&)> onError)
    : mode_(mode), event_(std::move(event)), onError_(std::move(onError)) {}

void SimulatedAdSdk::initialize(const std::string& gameId, bool /*testMode*/) {
  gameId_ = gameId;
  initialized_ = true;
}

// In Fail mode the answer is still true: the placement looks ready and the failure comes with the
// result.
bool SimulatedAdSdk::isReady(const std::string& /*placement*/) const { return mode_ != AdMode::Unready; }

void SimulatedAdSdk::show(const std::string& placement) {
  if (event_) event_(withPlacement("interstitial", placement));
  // Only a mode that plays an advert puts one on screen; it leaves with the next delivery.
  if (mode_ != AdMode::Ready && mode_ != AdMode::Skip) return;
  showing_.push_back({placement, false});
  due_.push_back([this, placement] {
    // Looked up again at delivery, since other entries may have come or gone by then. One match is
    // erased, so two shows of one placement need two removals.
    auto it = std::find_if(showing_.begin(), showing_.end(),
                           [&](const Showing& s) { return !s.rewarded && s.placement == placement; });
    if (it != showing_.end()) showing_.erase(it);
  });
}

void SimulatedAdSdk::show(const std::string& placement, std::function<void(AdResult)> onResult) {
  if (event_) event_(withPlacement("rewarded", placement));
  AdResult result = AdResult::Failed;
  switch (mode_) {
    case AdMode::Ready:
      result = AdResult::Finished;
      break;
    case AdMode::Skip:
      result = AdResult::Skipped;
      break;
    case AdMode::Fail:
    case AdMode::Unready:
      result = AdResult::Failed;
      break;
  }
  const bool onScreen = result != AdResult::Failed;
  if (onScreen) showing_.push_back({placement, true});
  // The result never arrives inside show(): the game changes scene objects in it.
  due_.push_back([this, placement, result, onScreen, cb = std::move(onResult)] {
    // The advert leaves the list before the callback runs, so the game does not find this show
    // still on screen.
    if (onScreen) {
      auto it = std::find_if(showing_.begin(), showing_.end(),
                             [&](const Showing& s) { return s.rewarded && s.placement == placement; });
      if (it != showing_.end()) showing_.erase(it);
    }
    if (event_) event_(std::string("rewarded ") + adResultName(result));
    if (cb) cb(result);
  });
}

void SimulatedAdSdk::deliver() {
  // What the callbacks show now arrives in a later delivery, not in this one.
  auto due = std::exchange(due_, {});
  std::exception_ptr first;
  for (auto& fn : due) {
    // One failing callback must not cost the others their result.
    try {
      fn();
    } catch (const std::exception& e) {
      if (onError_)
        onError_(e.what());
      else if (!first)
        first = std::current_exception();
    } catch (...) {
      if (onError_)
        onError_("an advert's result callback failed");
      else if (!first)
        first = std::current_exception();
    }
  }
  // Set only when there is no onError_ to take the errors.
  if (first) std::rethrow_exception(first);
}

}  // namespace snack
