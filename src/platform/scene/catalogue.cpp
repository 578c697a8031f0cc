#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/json_check.hpp"
#include "platform/core/printable.hpp"
#include "platform/scene/scene.hpp"

namespace snack {

using jsoncheck::got;
using jsoncheck::quote;
using jsoncheck::step;

/// One scene of the build: its data once parsed, or the file and the reader that will parse it
/// (or the error that parsing it gave).
struct SceneCatalogue::Entry {
  std::mutex mutex;
  std::shared_ptr<const SceneData> data;
  std::exception_ptr error;
  std::filesystem::path file;
  std::optional<SceneLoader> loader;

  std::shared_ptr<const SceneData> get() {
    std::lock_guard lock(mutex);
    if (!data && !error && loader) {
      try {
        data = std::make_shared<const SceneData>(loader->loadFile(file));
      } catch (...) {
        error = std::current_exception();
      }
      loader.reset();
    }
    if (error) std::rethrow_exception(error);
    return data;
  }
};

SceneCatalogue SceneCatalogue::loadDir(const std::filesystem::path& sceneDir, const SceneLoader& loader) {
  const std::filesystem::path buildFile = sceneDir / "build.json";
  const std::string bf = buildFile.string();
  const nlohmann::json doc = jsoncheck::parse(jsoncheck::readFile(buildFile, kMaxSceneFileBytes, "the build order"), bf);
  const jsoncheck::Checker check(bf + ": ");
  // One key only: the message lists it rather than guessing at a typo.
  check.keys(doc, "", {"scenes"}, jsoncheck::KeyHint::List);
  auto it = doc.find("scenes");
  if (it == doc.end()) check.fail("/", "missing key \"scenes\"");
  if (!it->is_array() || it->empty()) check.fail("/scenes", "expected a list of scene names, at least one" + got(*it));

  SceneCatalogue cat;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& v = (*it)[i];
    const std::string path = "/scenes" + step(i);
    if (!v.is_string()) check.fail(path, "expected a scene name" + got(v));
    const std::string name = v.get<std::string>();
    // A scene name is the stem of a file in this folder, never a path to elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
      check.fail(path, "expected a scene name (the stem of a file in " + sceneDir.string() + ")" + got(v));
    if (!seen.insert(name).second) check.fail(path, "scene " + quote(name) + " is listed twice");
    const std::filesystem::path file = sceneDir / (name + ".json");
    // The name is the file's: one the system refuses (too long, say) is the list's fault.
    std::error_code ec;
    const bool found = std::filesystem::is_regular_file(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      check.fail(path, "cannot read the scene file for " + quote(name) + ": " + ec.message());
    if (!found) check.fail(path, "no scene file " + printable(file.string(), 200));
    auto entry = std::make_shared<Entry>();
    entry->file = file;
    entry->loader.emplace(loader);
    cat.order_.push_back(name);
    cat.scenes_[name] = std::move(entry);
  }
  return cat;
}

void SceneCatalogue::add(SceneData scene) {
  const std::string name = scene.name;
  // Adding a scene again replaces its data and keeps its place in the build order.
  if (!scenes_.count(name)) order_.push_back(name);
  auto entry = std::make_shared<Entry>();
  entry->data = std::make_shared<const SceneData>(std::move(scene));
  scenes_[name] = std::move(entry);
}

const SceneData* SceneCatalogue::find(const std::string& name) const { return findShared(name).get(); }

std::shared_ptr<const SceneData> SceneCatalogue::findShared(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second->get();
}

std::vector<std::string> SceneCatalogue::checkAll() const {
  std::vector<std::string> problems;
  for (const std::string& name : order_) {
    try {
      scenes_.at(name)->get();
    } catch (const std::exception& e) {
      problems.emplace_back(e.what());
    }
  }
  return problems;
}

int SceneCatalogue::indexOf(const std::string& name) const {
  auto it = std::find(order_.begin(), order_.end(), name);
  return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
}

const std::string& SceneCatalogue::nameAt(int index) const {
  if (index < 0 || index >= size())
    throw MissingObject("no scene at build index " + std::to_string(index) + " (the build has " +
                        std::to_string(size()) + ")");
  return order_[static_cast<std::size_t>(index)];
}

}  // namespace snack
