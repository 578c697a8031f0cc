#include "platform/scene/scene.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/json_check.hpp"
#include "platform/scene/reader.hpp"

namespace snack {

SceneData SceneLoader::parse(const nlohmann::json& doc, const std::string& name, const std::string& file) const {
  // The reader keeps a reference to the file name, so it is made and used within this one
  // expression.
  return scenefile::SceneReader(registry_, assets_, file).read(doc, name);
}

SceneData SceneLoader::parseText(const std::string& text, const std::string& name,
                                 const std::string& file) const {
  return parse(jsoncheck::parse(text, file), name, file);
}

SceneData SceneLoader::loadFile(const std::filesystem::path& file) const {
  return parseText(jsoncheck::readFile(file, kMaxSceneFileBytes, "a scene file"), file.stem().string(), file.string());
}

}  // namespace snack
