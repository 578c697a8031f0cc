#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/ease.hpp"
#include "platform/core/object.hpp"

namespace snack {

/// A table of named arguments, the way scene code asks for an argument-table tween:
///   ArgTable().set("x", 0).set("time", 0.5).set("easetype", "OutBack")
/// Names: "x", "y", "z", "position", "scale", "time", "speed", "delay", "easetype" or
/// "easeType", "loopType" ("none", "loop", "pingPong"/"ping-pong"), "islocal".
class ArgTable {
 public:
  using Value = std::variant<float, Vec3, std::string, bool>;
  ArgTable& set(std::string name, float v) { return put(std::move(name), v); }
  ArgTable& set(std::string name, double v) { return put(std::move(name), static_cast<float>(v)); }
  ArgTable& set(std::string name, int v) { return put(std::move(name), static_cast<float>(v)); }
  ArgTable& set(std::string name, Vec3 v) { return put(std::move(name), v); }
  ArgTable& set(std::string name, const char* v) { return put(std::move(name), std::string(v)); }
  ArgTable& set(std::string name, std::string v) { return put(std::move(name), std::move(v)); }
  ArgTable& set(std::string name, bool v) { return put(std::move(name), v); }
  const Value* get(const std::string& name) const;
  bool operator==(const ArgTable&) const = default;
  const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }

 private:
  ArgTable& put(std::string name, Value v);
  std::vector<std::pair<std::string, Value>> entries_;
};

enum class ArgTweenKind { Move, Scale, Rotate };
enum class ArgLoop { None, Loop, PingPong };

/// The component that carries an object's argument-table tweens. Disabling it stops them
/// where they stand; enabling it again lets them go on.
class PathTween : public ComponentOf<PathTween> {
 public:
  static constexpr ComponentType kType = ComponentType::PathTween;
  static constexpr const char* kKind = "path-tween component";
  const char* kindName() const override { return kKind; }

  struct Run {
    ArgTweenKind kind;
    ArgTable args;
    Vec3 from, to;
    Vec3 change;  // to - from, the short way round for rotations; set when the run begins
    float duration = 1, delay = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    ArgLoop loop = ArgLoop::None;
    bool local = false;
    bool started = false;
    bool forward = true;
    std::uint8_t axes = 0;  // bits 1, 2, 4: the table sets x, y, z; the others keep their value
    float speed = 0;  // units (degrees) per second; when set, the duration follows the distance
    std::uint64_t frame = 0;  // engine frame of the request: a run moves from the next frame on
    bool fresh = true;
  };

  /// Starts a tween of `kind`; an identical request while one runs is ignored, another
  /// request of the same kind replaces the running one. Throws DataError on a bad table.
  void request(ArgTweenKind kind, const ArgTable& args);
  void advance(float dt);
  const std::vector<Run>& runs() const { return runs_; }
  void stopAll() { runs_.clear(); }

 private:
  void begin(Run& r);
  Vec3 read(const Run& r) const;
  void write(const Run& r, Vec3 v);
  std::vector<Run> runs_;
};

/// Free functions in the style the game code reads best: moveTo(obj, table) ...
/// They add a path-tween component to the object when it has none.
void moveTo(GameObject& o, const ArgTable& args);
void scaleTo(GameObject& o, const ArgTable& args);
void rotateTo(GameObject& o, const ArgTable& args);

}  // namespace snack
