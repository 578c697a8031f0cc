#include "platform/scene/reader.hpp"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/ease.hpp"
#include "platform/core/printable.hpp"
#include "platform/scene/component_readers.hpp"
#include "platform/services/assets.hpp"

namespace snack::scenefile {

using jsoncheck::got;
using jsoncheck::hint;
using jsoncheck::keysOf;
using jsoncheck::quote;
using jsoncheck::step;

namespace {

// The keys of an object: its own, a row's worth per component kind, then behaviours and
// children (the order "known keys" lists them in).
std::span<const char* const> objectKeys() {
  // Built on the first call and kept, because the returned span only points into this vector: a
  // local one would be gone by the time the caller used it.
  static const std::vector<const char*> keys = [] {
    std::vector<const char*> k{"name", "tag", "active", "keepAlive", "pos", "rot", "scale"};
    for (auto& row : componentReaders()) k.push_back(row.key);
    k.push_back("behaviours");
    k.push_back("children");
    return k;
  }();
  return keys;
}

// Where each name held by an object field was written: the first field (or list entry) whose
// value is that name. Made once per behaviour, so a field listing many names costs its length.
std::unordered_map<std::string, std::string> refPaths(const Json* fields, const std::string& path) {
  std::unordered_map<std::string, std::string> out;
  if (!fields) return out;
  for (auto& [k, v] : fields->items()) {
    if (v.is_string()) out.try_emplace(v.get<std::string>(), path + "/fields" + step(k));
    if (v.is_array())
      for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i].is_string()) out.try_emplace(v[i].get<std::string>(), path + "/fields" + step(k) + step(i));
  }
  return out;
}

}  // namespace

// The registry, the catalogue and the file name are held by reference, so all three must outlive
// the reader.
SceneReader::SceneReader(const BehaviourRegistry& registry, const AssetCatalogue& assets, const std::string& file)
    : Checker(file + ": "), registry_(registry), assets_(assets), file_(file) {}

// Meant for one call per reader: names_ and namedObjects_ are not cleared, so a second document
// would be checked against the names of the first.
SceneData SceneReader::read(const Json& doc, const std::string& name) {
  SceneData out;
  out.name = name;
  out.file = file_;
  keys(doc, "", {"objects", "groups", "parts"});
  if (auto* objs = member(doc, "objects")) {
    if (!objs->is_array()) fail("/objects", "expected a list of objects" + got(*objs));
    out.objects.reserve(objs->size());
    for (std::size_t i = 0; i < objs->size(); ++i) out.objects.push_back(object((*objs)[i], "/objects" + step(i)));
  }
  if (auto* groups = member(doc, "groups")) {
    if (!groups->is_object()) fail("/groups", "expected an object of tween groups by id" + got(*groups));
    for (auto& [id, entries] : groups->items()) {
      const std::string gpath = "/groups" + step(id);
      if (id.empty()) fail(gpath, "empty tween group id");
      if (!entries.is_array()) fail(gpath, "expected a list of tweens" + got(entries));
      auto& list = out.groups[id];
      list.reserve(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) list.push_back(presetTween(entries[i], gpath + step(i)));
    }
  }
  // Has to come before the name check below, because it adds the names of the parts' objects,
  // which the scene's fields and tweens may refer to.
  if (auto* parts = member(doc, "parts")) readParts(*parts, out);
  // Names are checked last: a field or a tween may name an object further down the file.
  for (auto& r : namedObjects_)
    if (!names_.count(r.name)) fail(r.path, "no object named " + quote(r.name) + " in this file" + r.note);
  return out;
}

// --- parts -------------------------------------------------------------------------------

// A part is a list of objects several scenes share (an overlay such as the grown-ups' gate):
// parts/NAME.json beside the scene file. Its objects come after the scene's own, so they are
// created later and draw over them on equal terms. A part's own problems name the part file.
void SceneReader::readParts(const Json& parts, SceneData& out) {
  if (!parts.is_array()) fail("/parts", "expected a list of part names" + got(parts));
  const std::filesystem::path dir = std::filesystem::path(file_).parent_path() / "parts";
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string path = "/parts" + step(i);
    std::string name;
    value(parts[i], path, name);
    // A part name is the stem of a file in the parts folder, never a path to elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
      fail(path, "expected a part name (the stem of a file in " + printable(dir.string(), 200) + ")" + got(parts[i]));
    if (!seen.insert(name).second) fail(path, "part " + quote(name) + " is listed twice");
    const std::filesystem::path partFile = dir / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(partFile, ec)) fail(path, "no part file " + printable(partFile.string(), 200));
    const std::string partName = partFile.string();
    const Json doc = jsoncheck::parse(jsoncheck::readFile(partFile, kMaxSceneFileBytes, "a scene file"), partName);
    SceneReader part(registry_, assets_, partName);
    part.keys(doc, "", {"objects"});
    SceneData objects = part.read(doc, name);
    for (ObjectSpec& o : objects.objects) out.objects.push_back(std::move(o));
    names_.insert(part.names_.begin(), part.names_.end());
  }
}

// --- assets --------------------------------------------------------------------------------

std::string SceneReader::sprite(const Json& v, const std::string& path) const {
  // value() settles that the JSON holds a string; only then is the catalogue asked.
  std::string name;
  value(v, path, name);
  if (!assets_.hasSprite(name))
    fail(path, "unknown sprite " + quote(name) + " (no " + assetDir() + "/sprites/" + printable(name) + ".svg or .png)");
  return name;
}

std::string SceneReader::clip(const Json& v, const std::string& path) const {
  std::string name;
  value(v, path, name);
  if (!assets_.hasClip(name))
    fail(path, "unknown clip " + quote(name) + " (no " + assetDir() + "/sounds/" + printable(name) + ".wav)");
  return name;
}

std::string SceneReader::assetDir() const {
  // Used in messages only. A catalogue without a folder still gives a readable path, such as
  // "assets/sprites/NAME.svg".
  return assets_.dir().empty() ? std::string("assets") : assets_.dir().string();
}

// --- objects -------------------------------------------------------------------------------

ObjectSpec SceneReader::object(const Json& j, const std::string& path) {
  // Works depth first: an object's own components and behaviours are read before its children, and
  // each child is complete before the next one starts.
  keys(j, path, objectKeys());
  ObjectSpec o;
  o.name = req<std::string>(j, "name", path);
  if (o.name.empty()) fail(path + "/name", "expected a non-empty object name");
  // A set, so objects may share a name: the final check asks only whether at least one object has
  // it.
  names_.insert(o.name);
  opt(j, "tag", path, o.tag);
  opt(j, "active", path, o.active);
  opt(j, "keepAlive", path, o.keepAlive);
  optVec(j, "pos", path, o.pos, 0, kPosition);
  optVec(j, "rot", path, o.rot, 0, kAngle);
  optVec(j, "scale", path, o.scale, 1, kScale);

  // Goes by the table, not by the order of keys in the file. An object that writes "body" before
  // "collider" still gets its collider first.
  for (auto& row : componentReaders()) {
    auto* v = member(j, row.key);
    if (!v) continue;
    const std::string cpath = path + step(row.key);
    // Looks only for the presence of the other key, and does so before reading, so the missing
    // partner is reported ahead of mistakes inside this component.
    if (row.needs && !member(j, row.needs)) fail(cpath, row.needsWhy);
    o.components.push_back(row.read(*this, *v, cpath));
  }
  // Behaviours follow the built-in components in the list, in the order the file gives them.
  if (auto* v = member(j, "behaviours")) {
    if (!v->is_array()) fail(path + "/behaviours", "expected a list of behaviours" + got(*v));
    for (std::size_t i = 0; i < v->size(); ++i)
      o.components.push_back(behaviour((*v)[i], path + "/behaviours" + step(i)));
  }
  if (auto* v = member(j, "children")) {
    if (!v->is_array()) fail(path + "/children", "expected a list of objects" + got(*v));
    for (std::size_t i = 0; i < v->size(); ++i) o.children.push_back(object((*v)[i], path + "/children" + step(i)));
  }
  return o;
}

// --- behaviours ----------------------------------------------------------------------------

OperationCall SceneReader::operation(const Json& j, const std::string& path) const {
  // Shared by buttons and tween completions. The behaviour type and operation are checked against
  // the registry here. The object name must be non-empty but is not queued in namedObjects_, so
  // read() does not look it up.
  OperationCall c;
  c.object = req<std::string>(j, "object", path);
  if (c.object.empty()) fail(path + "/object", "expected a non-empty object name");
  c.behaviour = req<std::string>(j, "behaviour", path);
  const BehaviourType* t = registry_.find(c.behaviour);
  if (!t) fail(path + "/behaviour", "unknown behaviour type " + quote(c.behaviour) + typeHint(c.behaviour));
  c.op = req<std::string>(j, "op", path);
  c.hasArg = opt(j, "arg", path, c.arg);
  // An operation name may be in both tables. If it is, it can be called with or without "arg"; if
  // it is in one, the presence of "arg" has to match.
  const bool plain = t->ops.count(c.op) != 0, withArg = t->intOps.count(c.op) != 0;
  // Two different mistakes: the operation exists but takes no number, so "arg" is at fault, or no
  // operation with a number has that name, so "op" is.
  if (c.hasArg && !withArg) {
    if (plain) fail(path + "/arg", "operation " + quote(c.op) + " of " + quote(c.behaviour) + " takes no number");
    fail(path + "/op", "behaviour " + quote(c.behaviour) + " has no operation " + quote(c.op) +
                           " that takes a number" + hint(c.op, keysOf(t->intOps), "operations with a number"));
  }
  // The mirror case. An operation that exists only with a number gets a message asking for "arg";
  // otherwise the name is unknown, and the hint draws on the plain operations.
  if (!c.hasArg && !plain) {
    if (withArg)
      fail(path + "/op", "operation " + quote(c.op) + " of " + quote(c.behaviour) + " needs a number (\"arg\")");
    fail(path + "/op", "behaviour " + quote(c.behaviour) + " has no operation " + quote(c.op) +
                           hint(c.op, keysOf(t->ops), "operations"));
  }
  return c;
}

std::string SceneReader::typeHint(const std::string& name) const {
  return hint(name, registry_.names(), "behaviour types");
}

std::shared_ptr<Component> SceneReader::behaviour(const Json& j, const std::string& path) {
  keys(j, path, {"type", "enabled", "fields"});
  const std::string type = req<std::string>(j, "type", path);
  const BehaviourType* t = registry_.find(type);
  if (!t) fail(path + "/type", "unknown behaviour type " + quote(type) + typeHint(type));
  std::shared_ptr<Behaviour> b = registry_.create(type);
  bool on = true;
  if (opt(j, "enabled", path, on)) b->setEnabled(on);
  const Json* fields = member(j, "fields");
  if (fields) {
    const std::string fpath = path + "/fields";
    if (!fields->is_object()) fail(fpath, "expected an object of fields by name" + got(*fields));
    for (auto& [name, v] : fields->items()) {
      auto it = t->fields.find(name);
      if (it == t->fields.end())
        fail(fpath + step(name), "unknown field " + quote(name) + " of behaviour " + quote(type) +
                                     hint(name, keysOf(t->fields), "fields"));
      // Field readers say what they expected; the place is ours to add.
      try {
        it->second(*b, v);
      } catch (const DataError& e) {
        fail(fpath + step(name), e.what());
      } catch (const Json::exception& e) {
        fail(fpath + step(name), printable(jsoncheck::parseReason(e.what()), 160));
      } catch (const std::exception& e) {
        fail(fpath + step(name), printable(e.what(), 160));
      }
    }
  }
  // Object names the fields hold (defaults included) must name objects of this file.
  if (!t->refs.empty()) {
    const auto written = refPaths(fields, path);
    for (auto& visit : t->refs)
      visit(*b, [&](ObjectField& f) {
        if (f.name.empty()) return;
        auto at = written.find(f.name);
        // Not written in the file: the type's own default names it.
        if (at == written.end())
          namedObjects_.push_back({f.name, path, " (a field's default in " + quote(type) + ")"});
        else
          namedObjects_.push_back({f.name, at->second, ""});
      });
  }
  return b;
}

// --- preset tween groups -------------------------------------------------------------------

PresetTween SceneReader::presetTween(const Json& j, const std::string& path) {
  keys(j, path, {"target", "property", "to", "duration", "delay", "ease", "loops", "loopType", "onComplete"});
  PresetTween p;
  p.target = req<std::string>(j, "target", path);
  if (p.target.empty()) fail(path + "/target", "expected a non-empty object name");
  // Queued like the field names, so a tween may target an object that a part brings in.
  namedObjects_.push_back({p.target, path + "/target", ""});
  // optEnum() accepts a missing key and would leave the default property in place, so the presence
  // is tested first.
  if (!member(j, "property")) fail(path, "missing key \"property\"");
  optEnum(j, "property", path, p.prop,
          {{"position", int(TweenProp::Position)},
           {"localPosition", int(TweenProp::LocalPosition)},
           {"x", int(TweenProp::X)},
           {"y", int(TweenProp::Y)},
           {"localY", int(TweenProp::LocalY)},
           {"rotation", int(TweenProp::Rotation)},
           {"scale", int(TweenProp::Scale)},
           {"xScale", int(TweenProp::XScale)},
           {"yScale", int(TweenProp::YScale)}},
          "property");
  const Json& to = required(j, "to", path);
  // The property decides the shape of "to". Single-axis ones take one number, kept in the first
  // slot whatever the axis: "y" with 3 gives {3, 0, 0}. The others take a vector. Positions and
  // scales have the same limits, so the choice of range between them changes only the wording of
  // the error.
  switch (p.prop) {
    case TweenProp::X:
    case TweenProp::Y:
    case TweenProp::LocalY:
    case TweenProp::XScale:
    case TweenProp::YScale:
      p.to = {number(to, path + "/to", p.prop == TweenProp::XScale || p.prop == TweenProp::YScale ? kScale : kPosition),
              0, 0};
      break;
    case TweenProp::Scale:
      p.to = vec(to, path + "/to", 1, kScale);
      break;
    case TweenProp::Rotation:
      p.to = vec(to, path + "/to", 0, kAngle);
      break;
    default:
      p.to = vec(to, path + "/to", 0, kPosition);
  }
  optNumber(j, "duration", path, p.duration, kSeconds);
  optNumber(j, "delay", path, p.delay, kSeconds);
  if (auto* e = member(j, "ease")) {
    std::string name;
    value(*e, path + "/ease", name);
    auto parsed = parseEase(name);
    if (!parsed)
      fail(path + "/ease", "unknown ease " + quote(name) + " (such as \"Linear\", \"OutQuad\", \"OutBack\")");
    p.ease = *parsed;
  }
  // Checked only when written. 0 and -2 are refused, while -1 and 1 pass.
  if (opt(j, "loops", path, p.loops) && p.loops != -1 && p.loops < 1)
    fail(path + "/loops", "expected a loop count of 1 or more, or -1 for endless, got " + std::to_string(p.loops));
  optEnum(j, "loopType", path, p.loopType,
          {{"restart", int(LoopType::Restart)},
           {"yoyo", int(LoopType::Yoyo)},
           {"incremental", int(LoopType::Incremental)}},
          "loop type");
  if (auto* c = member(j, "onComplete")) {
    // Checked here because operation() does not reject unknown keys. A button calls it on an
    // object that also allows "enabled", so the list is left to the caller.
    keys(*c, path + "/onComplete", {"object", "behaviour", "op", "arg"});
    p.onComplete = operation(*c, path + "/onComplete");
    p.hasOnComplete = true;
  }
  return p;
}

}  // namespace snack::scenefile
