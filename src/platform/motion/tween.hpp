// Motion: tweens of one property, argument-table tweens and timed sequences, in game time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/ease.hpp"
#include "platform/core/math.hpp"
#include "platform/core/operation.hpp"

namespace snack {

class Behaviour;
class Frame;
class GameObject;
class Transform;

enum class TweenProp : std::uint8_t { Position, LocalPosition, X, Y, LocalY, Rotation, Scale, XScale, YScale };
enum class LoopType : std::uint8_t { Restart, Yoyo, Incremental };

class TweenManager;

/// Names a running tween so a caller can set its options in the statement that starts it:
///   engine.tweens().moveX(hand, 10, 1).delay(0.3).onComplete(bind(&Drag::partical));
/// Setting options after the tween has advanced is allowed and takes effect from then.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle& delay(float seconds);
  TweenHandle& ease(Ease e);
  TweenHandle& loops(int count, LoopType type = LoopType::Restart);
  TweenHandle& onComplete(std::function<void()> fn);
  std::uint64_t id() const { return id_; }
  bool active() const;

 private:
  friend class TweenManager;
  TweenHandle(TweenManager* m, std::uint64_t id, std::size_t hint) : mgr_(m), id_(id), hint_(hint) {}
  TweenManager* mgr_ = nullptr;
  std::uint64_t id_ = 0;
  std::size_t hint_ = 0;
};

/// The engine's tween system: tweens of one property of one object, updated in creation
/// order once per frame, so the newest of several tweens on one property wins the frame.
class TweenManager {
 public:
  explicit TweenManager(Frame& frame) : frame_(frame) {}

  TweenHandle move(GameObject& o, Vec3 to, float duration) { return add(o, TweenProp::Position, to, duration); }
  TweenHandle moveLocal(GameObject& o, Vec3 to, float duration) { return add(o, TweenProp::LocalPosition, to, duration); }
  TweenHandle moveX(GameObject& o, float x, float duration) { return add(o, TweenProp::X, {x, 0, 0}, duration); }
  TweenHandle moveY(GameObject& o, float y, float duration) { return add(o, TweenProp::Y, {y, 0, 0}, duration); }
  TweenHandle moveLocalY(GameObject& o, float y, float duration) { return add(o, TweenProp::LocalY, {y, 0, 0}, duration); }
  /// Euler degrees, the shortest way round on each axis.
  TweenHandle rotate(GameObject& o, Vec3 to, float duration) { return add(o, TweenProp::Rotation, to, duration); }
  TweenHandle scale(GameObject& o, Vec3 to, float duration) { return add(o, TweenProp::Scale, to, duration); }
  TweenHandle scaleX(GameObject& o, float x, float duration) { return add(o, TweenProp::XScale, {x, 0, 0}, duration); }
  TweenHandle scaleY(GameObject& o, float y, float duration) { return add(o, TweenProp::YScale, {y, 0, 0}, duration); }
  TweenHandle add(GameObject& target, TweenProp prop, Vec3 to, float duration);

  /// Advances every tween by dt; completion callbacks run after their final value is set.
  void update(float dt);

  void pauseAll();
  void playAllForward();
  void pause(const GameObject& target);
  /// Holds the tweens of every target that is held (GameObject::held) apart from pausing:
  /// they keep their place until releaseHold, whatever pauseAll or playAllForward do.
  void hold();
  void releaseHold();
  /// Drops the tweens of objects being destroyed, without their callbacks.
  void dropTargets(const std::unordered_set<const GameObject*>& dying);
  void clear();

  std::size_t count() const;
  std::size_t countOf(const GameObject& target) const;

 private:
  friend class TweenHandle;
  // A running tween is split in two: what every frame reads and writes (Tween, 80 bytes) and what only starts, turns, ends and handles touch (Info).
  // Both vectors keep the same index for the same tween.
  enum Flag : std::uint8_t { kDead = 1, kPaused = 2, kFresh = 4, kUnstarted = 8, kStale = 16, kHeld = 32 };
  struct Tween {
    Transform* tr;
    double elapsed;    // seconds since creation, paused time excluded
    double limit;      // seconds after the delay up to which the play below holds and it is not over
    double playStart;  // seconds after the delay that the current play began at
    double delay;      // a float setting, widened once rather than every frame
    double perSecond;  // 1 / duration as a float, 0 for an instant tween
    Vec3 from, change;
    float base;       // whole plays added before the curve: incremental loops
    TweenProp prop;
    Ease ease;
    std::uint8_t flags;  // Flag bits; 0 is the common case: started, running, cached play valid
    bool flip;           // on the way back of a yoyo
  };
  struct Info {
    GameObject* target;
    std::uint64_t id;
    Vec3 to;
    float duration;
    int loops;  // total plays, -1 endless
    int played;
    LoopType loopType;
    std::uint32_t callback;      // index+1 into callbacks_, 0: none
    std::uint32_t createdFrame;  // low bits of the engine frame it was created in
  };
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t lookup(std::uint64_t id, std::size_t hint) const;
  void begin(Tween& t, const Info& c);
  void write(const Tween& t, Vec3 value);
  Vec3 read(const Tween& t) const;
  /// Sets the value for `local` seconds after the delay; true once the last play is over.
  bool advance(Tween& t, Info& c, double local);
  void releaseCallback(Info& c);
  void compact();

  Frame& frame_;
  std::vector<Tween> tweens_;
  std::vector<Info> info_;
  std::vector<std::function<void()>> callbacks_;
  std::vector<std::uint32_t> freeCallbacks_;
  std::vector<std::function<void()>> dueCallbacks_;
  std::uint64_t nextId_ = 1;
};

/// Preset tween groups: lists of tweens in scene data under a string id, started by id.
struct PresetTween {
  std::string target;
  TweenProp prop = TweenProp::Position;
  Vec3 to;
  float duration = 1, delay = 0;
  Ease ease = Ease::OutQuad;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool hasOnComplete = false;
  OperationCall onComplete;
};

}  // namespace snack
