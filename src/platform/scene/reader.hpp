#pragma once
// The reader of one scene file: objects, their components and behaviours, tween groups.
// Inside the scene module only; SceneLoader is its face.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/json_check.hpp"
#include "platform/core/operation.hpp"
#include "platform/scene/scene.hpp"

namespace snack {

class BehaviourRegistry;
class AssetCatalogue;

namespace scenefile {

using jsoncheck::Json;
using jsoncheck::Range;

// What a number of scene data may be. The view is 10 units high: these leave room for any
// scene while keeping what physics, tweens and the renderer compute from them finite, and
// a double that does not fit a float never reaches a cast.
inline constexpr Range kPosition{-1000, 1000, "a position"};
inline constexpr Range kAngle{-36000, 36000, "an angle in degrees"};
inline constexpr Range kScale{-1000, 1000, "a scale"};
inline constexpr Range kSize{0, 1000, "a size"};
inline constexpr Range kPivot{-10, 10, "a pivot"};
inline constexpr Range kOffset{-1000, 1000, "an offset"};
inline constexpr Range kVelocity{-1000, 1000, "a velocity"};
inline constexpr Range kSpeed{-1000, 1000, "a speed"};
inline constexpr Range kGravityScale{-1000, 1000, "a gravity scale"};
inline constexpr Range kDamping{0, 1000, "a damping"};
inline constexpr Range kGravity{-1000, 1000, "a gravity"};
inline constexpr Range kSeconds{0, 86400, "a number of seconds"};
inline constexpr Range kRate{0, 10000, "particles per second"};
inline constexpr Range kSpread{-360, 360, "a spread in degrees"};
inline constexpr Range kTextSize{0, 100, "a text size"};
inline constexpr Range kTextWidth{0, 100, "a text width"};
inline constexpr Range kFps{0, 1000, "frames per second", true};
inline constexpr Range kVolume{0, 1, "a volume"};

/// Reads one parsed scene file. Every problem is a DataError "FILE: PATH: WHAT".
class SceneReader : public jsoncheck::Checker {
 public:
  SceneReader(const BehaviourRegistry& registry, const AssetCatalogue& assets, const std::string& file);

  SceneData read(const Json& doc, const std::string& name);

  // For the component readers.
  const AssetCatalogue& assets() const { return assets_; }
  /// A sprite name the catalogue has.
  std::string sprite(const Json& v, const std::string& path) const;
  /// A clip name the catalogue has.
  std::string clip(const Json& v, const std::string& path) const;
  /// A call into a named operation of a behaviour type: the type and the operation must
  /// exist, and an "arg" needs an operation that takes a number.
  OperationCall operation(const Json& j, const std::string& path) const;

 private:
  ObjectSpec object(const Json& j, const std::string& path);
  void readParts(const Json& parts, SceneData& out);
  std::shared_ptr<Component> behaviour(const Json& j, const std::string& path);
  PresetTween presetTween(const Json& j, const std::string& path);
  std::string typeHint(const std::string& name) const;
  std::string assetDir() const;

  const BehaviourRegistry& registry_;
  const AssetCatalogue& assets_;
  const std::string& file_;
  std::unordered_set<std::string> names_;
  struct NamedObject {
    std::string name, path, note;  // the name, where it was written, what more to say
  };
  // Names that fields and tweens hold: checked once every object of the file is known.
  std::vector<NamedObject> namedObjects_;
};

}  // namespace scenefile
}  // namespace snack
