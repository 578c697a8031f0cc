#pragma once
// The components an object of scene data may have, one row per key, in attachment order.
#include <memory>
#include <span>
#include <string>

#include "platform/scene/reader.hpp"

namespace snack::scenefile {

struct ComponentReader {
  const char* key;  // the scene-data key: "sprite", "collider", ...
  std::shared_ptr<Component> (*read)(const SceneReader& r, const Json& j, const std::string& path);
  const char* needs = nullptr;     // a key the same object must have too
  const char* needsWhy = nullptr;  // the message when it does not
};

/// Rows in the order components are attached: the renderer before the animator that
/// drives it, the collider before the body and the button that use it.
std::span<const ComponentReader> componentReaders();

}  // namespace snack::scenefile
