#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/frame_io.hpp"
#include "platform/core/mixer.hpp"

namespace snack {

class Component;
class GameObject;
class SequenceScheduler;

/// The running frame as objects, components, behaviours, tweens, sequences and physics see
/// it: game time, the frame number and time, asset facts, the mixer, the log, the handler guard,
/// deferred removal and the sequence scheduler. The engine layer holds the one
/// implementation; what the per-frame loops read is plain data here, so they pay no virtual
/// call.
class Frame {
 public:
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // --- time ----------------------------------------------------------------------------
  double time() const { return time_; }
  std::uint64_t frame() const { return frame_; }
  /// The length of the frame that runs (or ran last).
  float deltaTime() const { return dt_; }

  // --- what the frame reaches outside --------------------------------------------------
  const AssetFacts& assetFacts() const { return assets_; }
  /// Every sound goes out through here, on its bus.
  Mixer& mixer() { return mixer_; }
  const Mixer& mixer() const { return mixer_; }
  /// An integer in [lo, hi) from the game's seeded random numbers; lo when the range is empty.
  virtual int randomInt(int lo, int hi) = 0;

  // --- log -----------------------------------------------------------------------------
  void log(const std::string& text) { write(LogSink::Kind::Info, text); }
  void warn(const std::string& text) { write(LogSink::Kind::Warning, text); }
  void error(const std::string& text) { write(LogSink::Kind::Error, text); }
  void event(const std::string& text) { write(LogSink::Kind::Event, text); }  // "# load Scene1" ...
  void trace(const std::string& channel, const std::string& text) {  // sound, particles
    if (tracing(channel)) event(text);
  }
  void setTraceChannels(std::unordered_set<std::string> channels) { traceChannels_ = std::move(channels); }
  bool tracing(const std::string& channel) const {
    return !traceChannels_.empty() && traceChannels_.count(channel) != 0;
  }

  /// Runs fn inside a handler boundary: a MissingObject (or any other error) is logged as
  /// one error line; the steps before it stay done and the game goes on.
  template <class F>
  void guard(F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      error(e.what());
    } catch (...) {
      error("an unknown error stopped a handler");
    }
  }

  // --- deferred changes ------------------------------------------------------------------
  /// Takes the component off its object at the end of the frame (GameObject::remove).
  void deferRemove(GameObject& obj, Component& c) { pendingRemove_.emplace_back(&obj, &c); }
  /// Whether the object (or a parent) is to be destroyed at the end of this frame.
  bool destroyPending(const GameObject& obj) const;

  /// The timed sequences of every behaviour of this frame.
  SequenceScheduler& sequences() const { return *sequences_; }

  /// Every live object in creation order, without building a list (physics runs it every step).
  template <class F>
  void forEachObject(F&& fn) const;

 protected:
  Frame(const AssetFacts& assets, LogSink* log, AudioOut* audio, SequenceScheduler& sequences,
        const std::vector<std::shared_ptr<GameObject>>& objects)
      : assets_(assets), logSink_(log), mixer_(audio, assets, time_), sequences_(&sequences), liveObjects_(&objects) {}
  ~Frame() = default;

  double time_ = 0;
  float dt_ = 1.0f / 60.0f;
  std::uint64_t frame_ = 0;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<std::pair<GameObject*, Component*>> pendingRemove_;

 private:
  void write(LogSink::Kind kind, const std::string& text) {
    if (logSink_) logSink_->write(time_, kind, text);
  }

  const AssetFacts& assets_;
  LogSink* logSink_;
  Mixer mixer_;
  SequenceScheduler* sequences_;
  // Owned by the engine; creation order, kept-alive objects included.
  const std::vector<std::shared_ptr<GameObject>>* liveObjects_;
  std::unordered_set<std::string> traceChannels_;
};

}  // namespace snack
