#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace snack {

/// How the loading screen opens a scene.
enum class SceneRoute {
  WithAdvert,  // asks for an interstitial, waits 0.3 s, then opens it
  AtOnce,      // opens it as soon as the bar is full
};

/// Which scenes the loading screen opens, and how: one row per scene, each given by the one
/// module that owns the scene. A scene without a row is not opened.
class SceneRoutes {
 public:
  /// The rows of the scenes no station owns: the main menu (advert first) and the catch game.
  static SceneRoutes ofShell();

  /// Adds the route of `scene`, given by `owner` (for the message). A scene another owner
  /// already routed is an error at start: one of the two rows would silently lose.
  void add(const std::string& scene, SceneRoute route, const std::string& owner);
  /// Adds every row of `other`, with the same check.
  void addAll(const SceneRoutes& other);
  /// The route of exactly this name: a name that differs only in letter case has none.
  std::optional<SceneRoute> find(const std::string& scene) const;
  /// Every routed scene, by name.
  std::vector<std::string> scenes() const;

 private:
  struct Row {
    SceneRoute route;
    std::string owner;
  };
  std::map<std::string, Row> rows_;
};

/// The loading screen "Loading1": fills its bar "l", asks for an interstitial before some
/// scenes and opens the scene named in the game state, or the rest in its place once the play
/// time has reached its limit (shell/rest.hpp). Its back key steps back one scene in the build
/// order.
class loading_br : public BehaviourOf<loading_br> {
 public:
  explicit loading_br(std::shared_ptr<const SceneRoutes> routes = {}) : routes_(std::move(routes)) {}

  void start() override;
  void update() override;

  /// Fills the bar, then routes.
  Sequence Loading();
  /// Opens the scene named in Scene_name (or the rest before it).
  Sequence Scene_load();

 private:
  std::shared_ptr<const SceneRoutes> routes_;
};

}  // namespace snack
