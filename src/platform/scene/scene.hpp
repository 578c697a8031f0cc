// Scene files: the reader that checks them, and the catalogue of the build order.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/json_check.hpp"
#include "platform/core/object.hpp"
#include "platform/motion/tween.hpp"

namespace snack {

class BehaviourRegistry;
class AssetCatalogue;

/// Lists and objects nested deeper than this make a file unreadable: nothing the game draws
/// needs more, and the readers recurse.
inline constexpr int kMaxSceneNesting = jsoncheck::kMaxNesting;

/// A scene file (a part, the build order) larger than this is refused before it is read: the
/// game's own are far smaller, and the parsed document takes several times the text.
inline constexpr std::uintmax_t kMaxSceneFileBytes = std::uintmax_t{16} << 20;

/// One object of a scene file, ready to instantiate: its components (behaviours included)
/// are configured prototypes that instantiation clones.
struct ObjectSpec {
  std::string name;
  std::string tag;
  bool active = true;
  bool keepAlive = false;
  Vec3 pos{}, rot{}, scale{1, 1, 1};
  std::vector<std::shared_ptr<Component>> components;
  std::vector<ObjectSpec> children;
};

struct SceneData {
  std::string name;
  std::string file;  // for messages
  std::vector<ObjectSpec> objects;
  std::map<std::string, std::vector<PresetTween>> groups;
};

/// Reads and validates scene files. Every problem is a DataError naming the file, the
/// JSON path (as "/objects/3/sprite/sprite") and what was expected.
class SceneLoader {
 public:
  SceneLoader(const BehaviourRegistry& registry, const AssetCatalogue& assets)
      : registry_(registry), assets_(assets) {}
  SceneData parse(const nlohmann::json& doc, const std::string& name, const std::string& file) const;
  SceneData parseText(const std::string& text, const std::string& name, const std::string& file) const;
  SceneData loadFile(const std::filesystem::path& file) const;

 private:
  const BehaviourRegistry& registry_;
  const AssetCatalogue& assets_;
};

/// The build order (assets/scenes/build.json) and every scene in it. The build order is read
/// and its files found at once; each scene file is parsed and checked when first needed (by
/// `find`, or by `checkAll`, which a run calls at start or on a thread of its own), once: a
/// broken one throws its DataError at every look-up. Copies share what was parsed, and look-ups
/// may come from several threads.
class SceneCatalogue {
 public:
  SceneCatalogue() = default;
  static SceneCatalogue loadDir(const std::filesystem::path& sceneDir, const SceneLoader& loader);
  void add(SceneData scene);  // appends to the build order

  /// Parses the scene when it is not yet; nullptr when the build has no such scene. Throws
  /// the DataError of a broken scene file.
  const SceneData* find(const std::string& name) const;
  std::shared_ptr<const SceneData> findShared(const std::string& name) const;
  /// Whether the build has the scene, without reading its file.
  bool has(const std::string& name) const { return scenes_.count(name) != 0; }
  /// Parses every scene not parsed yet; what is wrong with each broken one, in build order.
  std::vector<std::string> checkAll() const;
  int indexOf(const std::string& name) const;  // -1 when absent
  const std::string& nameAt(int index) const;
  int size() const { return static_cast<int>(order_.size()); }
  const std::vector<std::string>& order() const { return order_; }

 private:
  struct Entry;
  std::vector<std::string> order_;
  std::map<std::string, std::shared_ptr<Entry>> scenes_;
};

}  // namespace snack
