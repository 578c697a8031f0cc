#include "platform/scene/scene.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include "platform/motion/argtween.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/components.hpp"
#include "platform/physics/physics.hpp"
#include "platform/core/printable.hpp"
#include "platform/services/services.hpp"

namespace snack {

using nlohmann::json;

namespace {

// --- message helpers ---------------------------------------------------------------------

// Names and text from the file go into messages through these: escaped and cut, so a hostile
// or broken file can neither split the message line nor make it megabytes long.
std::string quote(const std::string& s) { return inQuotes(s); }
std::string got(const json& j) { return ", got " + briefJson(j); }

// A JSON pointer step: "~" and "/" inside a key would otherwise make the path ambiguous.
std::string step(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return "/" + printable(out);
}
std::string step(std::size_t index) { return "/" + std::to_string(index); }

// Names longer than this get no "did you mean": the edit distance costs the product of the
// two lengths, and nothing that long is a typo of a short name anyway.
constexpr std::size_t kMaxHintName = 64;

// Edits between two names, a swap of neighbours counting as one (the commonest typo).
std::size_t editDistance(const std::string& a, const std::string& b) {
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  const std::size_t w = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * w);
  for (std::size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t v = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                                d[(i - 1) * w + j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        v = std::min(v, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = v;
    }
  return d.back();
}

// What to tell the author after an unknown name: the near miss when there is one (typos are
// the usual cause), else the list when it is short enough to read on one line.
std::string hint(const std::string& name, const std::vector<std::string>& known, const char* what) {
  if (known.empty()) return std::string(" (there are no ") + what + ")";
  const std::string* best = nullptr;
  std::size_t bestD = 0;
  if (name.size() <= kMaxHintName)
    for (auto& k : known) {
      if (k.size() > kMaxHintName) continue;
      const std::size_t d = editDistance(name, k);
      if (!best || d < bestD) best = &k, bestD = d;
    }
  if (best && bestD <= std::max<std::size_t>(1, name.size() / 3))
    return " (did you mean " + quote(*best) + "?)";
  if (known.size() > 24) return "";
  std::string list;
  for (auto& k : known) list += (list.empty() ? "" : ", ") + printable(k);
  return std::string(" (") + what + ": " + list + ")";
}

template <class M>
std::vector<std::string> keysOf(const M& m) {
  std::vector<std::string> out;
  for (auto& [k, v] : m) out.push_back(k);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Line and column (both from 1) of the character at a byte offset.
std::pair<std::size_t, std::size_t> lineColumn(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  return {line, offset - lineStart + 1};
}

// nlohmann's message without its "[json.exception...] parse error at line 1, column 2: " lead,
// since the line and column are given in our own form.
std::string parseReason(const std::string& what) {
  const auto at = what.find("parse error");
  if (at == std::string::npos) return what;
  const auto colon = what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// --- the reader of one scene file --------------------------------------------------------

// What a number of scene data may be. The view is 10 units high: these leave room for any
// scene while keeping what physics, tweens and the renderer compute from them finite, and
// a double that does not fit a float never reaches a cast.
struct Range {
  double lo, hi;
  const char* what;
  bool above = false;  // lo itself is out
};
constexpr Range kPosition{-1000, 1000, "a position"};
constexpr Range kAngle{-36000, 36000, "an angle in degrees"};
constexpr Range kScale{-1000, 1000, "a scale"};
constexpr Range kSize{0, 1000, "a size"};
constexpr Range kPivot{-10, 10, "a pivot"};
constexpr Range kOffset{-1000, 1000, "an offset"};
constexpr Range kVelocity{-1000, 1000, "a velocity"};
constexpr Range kSpeed{-1000, 1000, "a speed"};
constexpr Range kGravityScale{-1000, 1000, "a gravity scale"};
constexpr Range kDamping{0, 1000, "a damping"};
constexpr Range kGravity{-1000, 1000, "a gravity"};
constexpr Range kSeconds{0, 86400, "a number of seconds"};
constexpr Range kRate{0, 10000, "particles per second"};
constexpr Range kSpread{-360, 360, "a spread in degrees"};
constexpr Range kTextSize{0, 100, "a text size"};
constexpr Range kFps{0, 1000, "frames per second", true};
constexpr Range kVolume{0, 1, "a volume"};
constexpr int kMaxBurst = static_cast<int>(ParticleEffect::kMaxParticles);

std::string numberText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

struct Enum {
  const char* name;
  int value;
};

class Reader {
 public:
  Reader(const BehaviourRegistry& registry, const AssetCatalogue& assets, const std::string& file)
      : registry_(registry), assets_(assets), file_(file) {}

  SceneData read(const json& doc, const std::string& name) {
    SceneData out;
    out.name = name;
    out.file = file_;
    keys(doc, "", {"objects", "groups"});
    if (auto* objs = member(doc, "objects")) {
      if (!objs->is_array()) fail("/objects", "expected a list of objects" + got(*objs));
      out.objects.reserve(objs->size());
      for (std::size_t i = 0; i < objs->size(); ++i)
        out.objects.push_back(object((*objs)[i], "/objects" + step(i)));
    }
    if (auto* groups = member(doc, "groups")) {
      if (!groups->is_object()) fail("/groups", "expected an object of tween groups by id" + got(*groups));
      for (auto& [id, entries] : groups->items()) {
        const std::string gpath = "/groups" + step(id);
        if (id.empty()) fail(gpath, "empty tween group id");
        if (!entries.is_array()) fail(gpath, "expected a list of tweens" + got(entries));
        auto& list = out.groups[id];
        list.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
          list.push_back(presetTween(entries[i], gpath + step(i)));
      }
    }
    // Names are checked last: a field or a tween may name an object further down the file.
    for (auto& r : namedObjects_)
      if (!names_.count(r.name))
        fail(r.path, "no object named " + quote(r.name) + " in this file" + r.note);
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    throw DataError(file_ + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
  }

  // Every key of an object must be one the loader knows: a typo never silently defaults.
  void keys(const json& j, const std::string& path, std::initializer_list<const char*> allowed) const {
    if (!j.is_object()) fail(path, "expected an object" + got(j));
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || k == a;
      if (ok) continue;
      fail(path + step(k),
           "unknown key " + quote(k) + hint(k, {allowed.begin(), allowed.end()}, "known keys"));
    }
  }

  static const json* member(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  const json& required(const json& j, const char* key, const std::string& path) const {
    if (auto* v = member(j, key)) return *v;
    fail(path, std::string("missing key \"") + key + "\"");
  }

  // Reads a value with the same readers as behaviour fields, so messages read alike.
  template <class T>
  void value(const json& v, const std::string& path, T& out) const {
    try {
      fieldparse::read(v, out);
    } catch (const DataError& e) {
      fail(path, e.what());
    }
  }
  template <class T>
  bool opt(const json& j, const char* key, const std::string& path, T& out) const {
    auto* v = member(j, key);
    if (!v) return false;
    value(*v, path + step(key), out);
    return true;
  }
  template <class T>
  T req(const json& j, const char* key, const std::string& path) const {
    T out{};
    value(required(j, key, path), path + step(key), out);
    return out;
  }

  // A number within its range, checked as the double the file holds, before it is a float.
  float number(const json& v, const std::string& path, const Range& r) const {
    if (!v.is_number()) fail(path, "expected a number" + got(v));
    const double d = v.get<double>();
    if ((r.above ? d > r.lo : d >= r.lo) && d <= r.hi) return static_cast<float>(d);
    fail(path, std::string("expected ") + r.what +
                   (r.above ? " above " + numberText(r.lo) + " and at most " + numberText(r.hi)
                            : " from " + numberText(r.lo) + " to " + numberText(r.hi)) +
                   got(v));
  }
  bool optNumber(const json& j, const char* key, const std::string& path, float& out, const Range& r) const {
    auto* v = member(j, key);
    if (v) out = number(*v, path + step(key), r);
    return v != nullptr;
  }

  // [x, y] or [x, y, z]; z takes `z` when left out (1 for scales, 0 otherwise).
  Vec3 vec(const json& v, const std::string& path, float z, const Range& r) const {
    bool ok = v.is_array() && (v.size() == 2 || v.size() == 3);
    for (std::size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_number();
    if (!ok) fail(path, "expected [x, y] or [x, y, z] of numbers" + got(v));
    Vec3 out{0, 0, z};
    for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = number(v[i], path + step(i), r);
    return out;
  }
  bool optVec(const json& j, const char* key, const std::string& path, Vec3& out, float z,
              const Range& r) const {
    auto* v = member(j, key);
    if (v) out = vec(*v, path + step(key), z, r);
    return v != nullptr;
  }

  bool optColor(const json& j, const char* key, const std::string& path, unsigned& out) const {
    auto* v = member(j, key);
    if (!v) return false;
    const std::string s = v->is_string() ? v->get<std::string>() : std::string();
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              std::all_of(s.begin() + 1, s.end(),
                          [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!ok) fail(path + step(key), "expected a colour \"#rrggbb\" or \"#rrggbbaa\"" + got(*v));
    unsigned c = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
    out = s.size() == 7 ? (c << 8) | 0xffu : c;
    return true;
  }

  // Names of modes are read case-insensitively: "pingPong" and "pingpong" are one mode.
  template <class E>
  bool optEnum(const json& j, const char* key, const std::string& path, E& out,
               std::initializer_list<Enum> names, const char* what) const {
    auto* v = member(j, key);
    if (!v) return false;
    std::string list;
    for (auto& n : names) list += std::string(list.empty() ? "" : ", ") + n.name;
    if (!v->is_string())
      fail(path + step(key), std::string("expected ") + what + " (" + list + ")" + got(*v));
    const std::string s = lower(v->get<std::string>());
    for (auto& n : names)
      if (s == lower(n.name)) {
        out = static_cast<E>(n.value);
        return true;
      }
    fail(path + step(key),
         std::string("unknown ") + what + " " + quote(v->get<std::string>()) + " (" + list + ")");
  }

  std::string sprite(const json& v, const std::string& path) const {
    std::string name;
    value(v, path, name);
    if (!assets_.hasSprite(name))
      fail(path,
           "unknown sprite " + quote(name) + " (no " + assetDir() + "/sprites/" + printable(name) + ".svg or .png)");
    return name;
  }
  std::string clip(const json& v, const std::string& path) const {
    std::string name;
    value(v, path, name);
    if (!assets_.hasClip(name))
      fail(path, "unknown clip " + quote(name) + " (no " + assetDir() + "/sounds/" + printable(name) + ".wav)");
    return name;
  }
  std::string assetDir() const {
    return assets_.dir().empty() ? std::string("assets") : assets_.dir().string();
  }

  // --- objects -----------------------------------------------------------------------------

  ObjectSpec object(const json& j, const std::string& path) {
    keys(j, path,
         {"name", "tag", "active", "keepAlive", "pos", "rot", "scale", "sprite", "collider", "body",
          "particles", "sound", "text", "animator", "button", "pathTween", "behaviours", "children"});
    ObjectSpec o;
    o.name = req<std::string>(j, "name", path);
    if (o.name.empty()) fail(path + "/name", "expected a non-empty object name");
    names_.insert(o.name);
    opt(j, "tag", path, o.tag);
    opt(j, "active", path, o.active);
    opt(j, "keepAlive", path, o.keepAlive);
    optVec(j, "pos", path, o.pos, 0, kPosition);
    optVec(j, "rot", path, o.rot, 0, kAngle);
    optVec(j, "scale", path, o.scale, 1, kScale);

    // The order components are attached in: the renderer before the animator that drives it.
    if (auto* v = member(j, "sprite")) o.components.push_back(spriteRenderer(*v, path + "/sprite"));
    if (auto* v = member(j, "collider")) o.components.push_back(collider(*v, path + "/collider"));
    if (auto* v = member(j, "body")) {
      if (!member(j, "collider"))
        fail(path + "/body", "a body needs a \"collider\" on the same object (its shape)");
      o.components.push_back(body(*v, path + "/body"));
    }
    if (auto* v = member(j, "particles")) o.components.push_back(particles(*v, path + "/particles"));
    if (auto* v = member(j, "sound")) o.components.push_back(sound(*v, path + "/sound"));
    if (auto* v = member(j, "text")) o.components.push_back(text(*v, path + "/text"));
    if (auto* v = member(j, "animator")) {
      if (!member(j, "sprite"))
        fail(path + "/animator", "an animator needs a \"sprite\" on the same object (the frames show there)");
      o.components.push_back(animator(*v, path + "/animator"));
    }
    if (auto* v = member(j, "button")) {
      if (!member(j, "collider"))
        fail(path + "/button", "a button needs a \"collider\" on the same object (its touch area)");
      auto b = std::make_shared<ToolkitButton>();
      keys(*v, path + "/button", {"object", "behaviour", "op", "arg", "enabled"});
      b->onTap = operation(*v, path + "/button");
      bool on = true;
      opt(*v, "enabled", path + "/button", on);
      b->setEnabled(on);
      o.components.push_back(std::move(b));
    }
    if (auto* v = member(j, "pathTween")) {
      keys(*v, path + "/pathTween", {"enabled"});
      auto p = std::make_shared<PathTween>();
      bool on = true;
      opt(*v, "enabled", path + "/pathTween", on);
      p->setEnabled(on);
      o.components.push_back(std::move(p));
    }
    if (auto* v = member(j, "behaviours")) {
      if (!v->is_array()) fail(path + "/behaviours", "expected a list of behaviours" + got(*v));
      for (std::size_t i = 0; i < v->size(); ++i)
        o.components.push_back(behaviour((*v)[i], path + "/behaviours" + step(i)));
    }
    if (auto* v = member(j, "children")) {
      if (!v->is_array()) fail(path + "/children", "expected a list of objects" + got(*v));
      for (std::size_t i = 0; i < v->size(); ++i)
        o.children.push_back(object((*v)[i], path + "/children" + step(i)));
    }
    return o;
  }

  std::shared_ptr<Component> spriteRenderer(const json& j, const std::string& path) const {
    keys(j, path, {"sprite", "order", "visible", "size", "pivot", "color", "flipX"});
    auto r = std::make_shared<SpriteRenderer>();
    Vec3 v;
    int order = 0;
    unsigned color = 0;
    bool b = true;
    // A given size wins over the sprite's own, so it is set first.
    if (optVec(j, "size", path, v, 0, kSize)) r->setSize(v);
    r->setSprite(sprite(required(j, "sprite", path), path + "/sprite"), assets_);
    if (opt(j, "order", path, order)) r->setOrder(order);
    if (opt(j, "visible", path, b)) r->setVisible(b);
    if (optVec(j, "pivot", path, v, 0, kPivot)) r->setPivot(v);
    if (optColor(j, "color", path, color)) r->setColor(color);
    if (opt(j, "flipX", path, b)) r->setFlipX(b);
    return r;
  }

  std::shared_ptr<Component> collider(const json& j, const std::string& path) const {
    keys(j, path, {"size", "center", "enabled", "trigger"});
    auto c = std::make_shared<BoxCollider>();
    Vec3 v;
    bool b = true;
    if (optVec(j, "size", path, v, 0, kSize)) c->setSize(v);
    if (optVec(j, "center", path, v, 0, kOffset)) c->setCenter(v);
    if (opt(j, "enabled", path, b)) c->setEnabled(b);
    if (opt(j, "trigger", path, b)) c->setTrigger(b);
    return c;
  }

  std::shared_ptr<Component> body(const json& j, const std::string& path) const {
    keys(j, path, {"type", "gravityScale", "linearDamping", "fixedRotation", "velocity", "enabled"});
    auto p = std::make_shared<PhysicsBody>();
    optEnum(j, "type", path, p->type,
            {{"static", int(BodyType::Static)},
             {"kinematic", int(BodyType::Kinematic)},
             {"dynamic", int(BodyType::Dynamic)}},
            "body type");
    optNumber(j, "gravityScale", path, p->gravityScale, kGravityScale);
    optNumber(j, "linearDamping", path, p->linearDamping, kDamping);
    opt(j, "fixedRotation", path, p->fixedRotation);
    optVec(j, "velocity", path, p->initialVelocity, 0, kVelocity);
    bool on = true;
    if (opt(j, "enabled", path, on)) p->setEnabled(on);
    return p;
  }

  std::shared_ptr<Component> particles(const json& j, const std::string& path) const {
    keys(j, path,
         {"burst", "rate", "duration", "lifetime", "speed", "spread", "direction", "gravity", "size",
          "endSize", "color", "endColor", "sprite", "order", "loop", "enabled"});
    auto p = std::make_shared<ParticleEffect>();
    ParticleSettings& s = p->settings;
    // A burst beyond the live cap would only be cut short.
    if (opt(j, "burst", path, s.burst) && (s.burst < 0 || s.burst > kMaxBurst))
      fail(path + "/burst",
           "expected a particle count from 0 to " + std::to_string(kMaxBurst) + got(j.at("burst")));
    optNumber(j, "rate", path, s.rate, kRate);
    optNumber(j, "duration", path, s.duration, kSeconds);
    optNumber(j, "lifetime", path, s.lifetime, kSeconds);
    optNumber(j, "speed", path, s.speed, kSpeed);
    optNumber(j, "spread", path, s.spread, kSpread);
    optNumber(j, "direction", path, s.direction, kAngle);
    optNumber(j, "gravity", path, s.gravity, kGravity);
    optNumber(j, "size", path, s.size, kSize);
    optNumber(j, "endSize", path, s.endSize, kSize);
    optColor(j, "color", path, s.color);
    optColor(j, "endColor", path, s.endColor);
    if (auto* v = member(j, "sprite")) {
      value(*v, path + "/sprite", s.sprite);
      if (!s.sprite.empty()) sprite(*v, path + "/sprite");  // empty: round dots
    }
    opt(j, "order", path, s.order);
    opt(j, "loop", path, s.loop);
    bool on = true;
    if (opt(j, "enabled", path, on)) p->setEnabled(on);
    return p;
  }

  std::shared_ptr<Component> sound(const json& j, const std::string& path) const {
    keys(j, path, {"clip", "volume", "loop", "playOnStart", "enabled"});
    auto s = std::make_shared<SoundSource>();
    s->setClip(clip(required(j, "clip", path), path + "/clip"), assets_);
    optNumber(j, "volume", path, s->volume, kVolume);
    opt(j, "loop", path, s->loop);
    opt(j, "playOnStart", path, s->playOnStart);
    bool on = true;
    if (opt(j, "enabled", path, on)) s->setEnabled(on);
    return s;
  }

  std::shared_ptr<Component> text(const json& j, const std::string& path) const {
    keys(j, path, {"text", "size", "color", "outline", "align", "order", "enabled"});
    auto t = std::make_shared<TextMesh>();
    std::string s;
    if (opt(j, "text", path, s)) t->setText(std::move(s));
    optNumber(j, "size", path, t->size, kTextSize);
    optColor(j, "color", path, t->color);
    optColor(j, "outline", path, t->outline);
    optEnum(j, "align", path, t->align,
            {{"left", int(TextAlign::Left)},
             {"center", int(TextAlign::Center)},
             {"right", int(TextAlign::Right)}},
            "alignment");
    opt(j, "order", path, t->order);
    bool on = true;
    if (opt(j, "enabled", path, on)) t->setEnabled(on);
    return t;
  }

  std::shared_ptr<Component> animator(const json& j, const std::string& path) const {
    keys(j, path, {"clips", "default", "playOnStart", "enabled"});
    auto a = std::make_shared<SpriteAnimator>();
    if (auto* clips = member(j, "clips")) {
      if (!clips->is_array()) fail(path + "/clips", "expected a list of clips" + got(*clips));
      for (std::size_t i = 0; i < clips->size(); ++i) {
        const json& c = (*clips)[i];
        const std::string cpath = path + "/clips" + step(i);
        keys(c, cpath, {"name", "frames", "fps", "wrap"});
        AnimationClip clip;
        clip.name = req<std::string>(c, "name", cpath);
        for (auto& other : a->clips)
          if (other.name == clip.name) fail(cpath + "/name", "a second clip named " + quote(clip.name));
        const json& frames = required(c, "frames", cpath);
        if (!frames.is_array() || frames.empty())
          fail(cpath + "/frames", "expected a list of sprite names" + got(frames));
        for (std::size_t f = 0; f < frames.size(); ++f)
          clip.frames.push_back(sprite(frames[f], cpath + "/frames" + step(f)));
        optNumber(c, "fps", cpath, clip.fps, kFps);
        optEnum(c, "wrap", cpath, clip.wrap,
                {{"once", int(WrapMode::Once)},
                 {"loop", int(WrapMode::Loop)},
                 {"pingPong", int(WrapMode::PingPong)}},
                "wrap mode");
        a->clips.push_back(std::move(clip));
      }
    }
    if (opt(j, "default", path, a->defaultClip) &&
        std::none_of(a->clips.begin(), a->clips.end(), [&](auto& c) { return c.name == a->defaultClip; })) {
      std::vector<std::string> names;
      for (auto& c : a->clips) names.push_back(c.name);
      fail(path + "/default",
           "no clip named " + quote(a->defaultClip) + hint(a->defaultClip, names, "clips"));
    }
    opt(j, "playOnStart", path, a->playOnStart);
    if (a->playOnStart && a->clips.empty()) fail(path + "/playOnStart", "there is no clip to play");
    bool on = true;
    if (opt(j, "enabled", path, on)) a->setEnabled(on);
    return a;
  }

  // A call into a named operation of a behaviour type: the type and the operation must
  // exist, and an "arg" needs an operation that takes a number.
  OperationCall operation(const json& j, const std::string& path) const {
    OperationCall c;
    c.object = req<std::string>(j, "object", path);
    if (c.object.empty()) fail(path + "/object", "expected a non-empty object name");
    c.behaviour = req<std::string>(j, "behaviour", path);
    const BehaviourType* t = registry_.find(c.behaviour);
    if (!t)
      fail(path + "/behaviour", "unknown behaviour type " + quote(c.behaviour) + typeHint(c.behaviour));
    c.op = req<std::string>(j, "op", path);
    c.hasArg = opt(j, "arg", path, c.arg);
    const bool plain = t->ops.count(c.op) != 0, withArg = t->intOps.count(c.op) != 0;
    if (c.hasArg && !withArg) {
      if (plain)
        fail(path + "/arg",
             "operation " + quote(c.op) + " of " + quote(c.behaviour) + " takes no number");
      fail(path + "/op", "behaviour " + quote(c.behaviour) + " has no operation " + quote(c.op) +
                             " that takes a number" +
                             hint(c.op, keysOf(t->intOps), "operations with a number"));
    }
    if (!c.hasArg && !plain) {
      if (withArg)
        fail(path + "/op",
             "operation " + quote(c.op) + " of " + quote(c.behaviour) + " needs a number (\"arg\")");
      fail(path + "/op", "behaviour " + quote(c.behaviour) + " has no operation " + quote(c.op) +
                             hint(c.op, keysOf(t->ops), "operations"));
    }
    return c;
  }

  std::string typeHint(const std::string& name) const {
    return hint(name, registry_.names(), "behaviour types");
  }

  std::shared_ptr<Component> behaviour(const json& j, const std::string& path) {
    keys(j, path, {"type", "enabled", "fields"});
    const std::string type = req<std::string>(j, "type", path);
    const BehaviourType* t = registry_.find(type);
    if (!t) fail(path + "/type", "unknown behaviour type " + quote(type) + typeHint(type));
    std::shared_ptr<Behaviour> b = registry_.create(type);
    bool on = true;
    if (opt(j, "enabled", path, on)) b->setEnabled(on);
    const json* fields = member(j, "fields");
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
        } catch (const json::exception& e) {
          fail(fpath + step(name), printable(parseReason(e.what()), 160));
        } catch (const std::exception& e) {
          fail(fpath + step(name), printable(e.what(), 160));
        }
      }
    }
    // Object names the fields hold (defaults included) must name objects of this file.
    for (auto& visit : t->refs)
      visit(*b, [&](ObjectField& f) {
        if (f.name.empty()) return;
        std::string where = refPath(fields, path, f.name);
        // Not written in the file: the type's own default names it.
        std::string note = where == path ? " (a field's default in " + quote(type) + ")" : "";
        namedObjects_.push_back({f.name, std::move(where), std::move(note)});
      });
    return b;
  }

  // Where a name held by an object field was written: the field (or its list entry) whose
  // value is that name; the behaviour itself when the name is the type's default.
  static std::string refPath(const json* fields, const std::string& path, const std::string& name) {
    if (fields) {
      for (auto& [k, v] : fields->items()) {
        if (v.is_string() && v.get<std::string>() == name) return path + "/fields" + step(k);
        if (v.is_array())
          for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].is_string() && v[i].get<std::string>() == name)
              return path + "/fields" + step(k) + step(i);
      }
    }
    return path;
  }

  // --- preset tween groups -----------------------------------------------------------------

  PresetTween presetTween(const json& j, const std::string& path) {
    keys(j, path,
         {"target", "property", "to", "duration", "delay", "ease", "loops", "loopType", "onComplete"});
    PresetTween p;
    p.target = req<std::string>(j, "target", path);
    if (p.target.empty()) fail(path + "/target", "expected a non-empty object name");
    namedObjects_.push_back({p.target, path + "/target", ""});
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
    const json& to = required(j, "to", path);
    switch (p.prop) {
      case TweenProp::X:
      case TweenProp::Y:
      case TweenProp::LocalY:
      case TweenProp::XScale:
      case TweenProp::YScale:
        p.to = {number(to, path + "/to", p.prop == TweenProp::XScale || p.prop == TweenProp::YScale ? kScale
                                                                                                      : kPosition),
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
        fail(path + "/ease",
             "unknown ease " + quote(name) + " (such as \"Linear\", \"OutQuad\", \"OutBack\")");
      p.ease = *parsed;
    }
    if (opt(j, "loops", path, p.loops) && p.loops != -1 && p.loops < 1)
      fail(path + "/loops",
           "expected a loop count of 1 or more, or -1 for endless, got " + std::to_string(p.loops));
    optEnum(j, "loopType", path, p.loopType,
            {{"restart", int(LoopType::Restart)},
             {"yoyo", int(LoopType::Yoyo)},
             {"incremental", int(LoopType::Incremental)}},
            "loop type");
    if (auto* c = member(j, "onComplete")) {
      keys(*c, path + "/onComplete", {"object", "behaviour", "op", "arg"});
      p.onComplete = operation(*c, path + "/onComplete");
      p.hasOnComplete = true;
    }
    return p;
  }

  const BehaviourRegistry& registry_;
  const AssetCatalogue& assets_;
  const std::string& file_;
  std::unordered_set<std::string> names_;
  struct NamedObject {
    std::string name, path, note;  // the name, where it was written, what more to say
  };
  std::vector<NamedObject> namedObjects_;
};

// Thrown by the parse at a list or object nested too deep; parseJson finds where it is.
struct TooDeep {};

// JSON itself lets a key repeat and keeps the last value: a pasted block with a second
// "sprite", or a second group "3", would silently drop the first. The parse watches for it,
// and stops a file nested deeper than the readers (and messages) may recurse.
class DuplicateKeys {
 public:
  explicit DuplicateKeys(const std::string& file) : file_(file) {}
  bool operator()(int depth, json::parse_event_t ev, json& parsed) {
    using E = json::parse_event_t;
    switch (ev) {
      case E::object_start:
      case E::array_start:
        if (depth >= kMaxSceneNesting) throw TooDeep{};
        stack_.push_back({ev == E::array_start, 0, {}, {}});
        break;
      case E::key: {
        Frame& f = stack_.back();
        f.key = parsed.get<std::string>();
        if (!f.keys.insert(f.key).second)
          throw DataError(file_ + ": " + path() + ": the key " + quote(f.key) + " appears twice");
        break;
      }
      case E::value:
        counted();
        break;
      case E::object_end:
      case E::array_end:
        stack_.pop_back();
        counted();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  void counted() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
  }
  std::string path() const {
    std::string out;
    for (auto& f : stack_) out += f.array ? step(f.index) : step(f.key);
    return out;
  }
  const std::string& file_;
  std::vector<Frame> stack_;
};

// Scans the text as JSON's lexer does, outside strings only: `visit(offset, c)` sees every
// other byte and returns true to stop there. Used after a parse failed, to find the place
// nlohmann does not report.
template <class F>
std::size_t scanJson(const std::string& text, F visit) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (visit(i, c)) {
      return i;
    }
  }
  return std::string::npos;
}

// The list or object that opens one level more than the nesting limit.
std::size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  return scanJson(text, [&](std::size_t, char c) {
    if (c == '[' || c == '{') return ++depth > kMaxSceneNesting;
    if (c == ']' || c == '}') --depth;
    return false;
  });
}

// The first number beyond a double's range (nlohmann reports it without a place), and its text.
std::pair<std::size_t, std::string> hugeNumberAt(const std::string& text) {
  std::string token;
  const std::size_t at = scanJson(text, [&](std::size_t i, char c) {
    if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) return false;
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.' ||
                  text[i - 1] == '+' || text[i - 1] == '-'))
      return false;  // inside a number already looked at
    const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
    token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    return !std::isfinite(std::strtod(token.c_str(), nullptr));
  });
  return {at, at == std::string::npos ? std::string() : token};
}

json parseJson(const std::string& text, const std::string& file) {
  auto at = [&](std::size_t offset) {
    const auto [line, column] = lineColumn(text, offset);
    return file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  };
  try {
    return json::parse(text, DuplicateKeys(file));
  } catch (const TooDeep&) {
    throw DataError(at(tooDeepAt(text)) + "lists and objects nested more than " +
                    std::to_string(kMaxSceneNesting) + " deep");
  } catch (const json::parse_error& e) {
    // nlohmann counts the bytes read up to and including the offending one. Its message
    // quotes the last token read, which may be a whole long string: it is cut.
    throw DataError(at(e.byte == 0 ? 0 : e.byte - 1) + "invalid JSON: " + printable(parseReason(e.what()), 160));
  } catch (const json::out_of_range& e) {
    const auto [offset, token] = hugeNumberAt(text);
    if (offset == std::string::npos) throw DataError(file + ": invalid JSON: " + printable(e.what(), 160));
    throw DataError(at(offset) + "invalid JSON: number out of range, got " + printable(token));
  }
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": cannot open the file");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw DataError(file.string() + ": cannot read the file");
  return s.str();
}

}  // namespace

// --- messages ----------------------------------------------------------------------------

namespace {

// Appends the JSON text of `j` until `out` holds more than `budget` bytes.
void appendBrief(const json& j, std::string& out, std::size_t budget) {
  if (out.size() > budget) return;
  switch (j.type()) {
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (auto& v : j) {
        if (out.size() > budget) return;
        if (!first) out += ',';
        first = false;
        appendBrief(v, out, budget);
      }
      out += ']';
      break;
    }
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto& [k, v] : j.items()) {
        if (out.size() > budget) return;
        if (!first) out += ',';
        first = false;
        out += inQuotes(k, budget) + ':';
        appendBrief(v, out, budget);
      }
      out += '}';
      break;
    }
    case json::value_t::string:
      out += inQuotes(j.get_ref<const std::string&>(), budget);
      break;
    default:
      out += j.dump();  // numbers, true, false, null: short
  }
}

}  // namespace

std::string briefJson(const json& j, std::size_t maxChars) {
  std::string text;
  appendBrief(j, text, maxChars + 8);
  return printable(text, maxChars);
}

// --- SceneLoader -------------------------------------------------------------------------

SceneData SceneLoader::parse(const json& doc, const std::string& name, const std::string& file) const {
  return Reader(registry_, assets_, file).read(doc, name);
}

SceneData SceneLoader::parseText(const std::string& text, const std::string& name,
                                 const std::string& file) const {
  return parse(parseJson(text, file), name, file);
}

SceneData SceneLoader::loadFile(const std::filesystem::path& file) const {
  return parseText(readText(file), file.stem().string(), file.string());
}

// --- SceneCatalogue ----------------------------------------------------------------------

SceneCatalogue SceneCatalogue::loadDir(const std::filesystem::path& sceneDir, const SceneLoader& loader) {
  const std::filesystem::path buildFile = sceneDir / "build.json";
  const std::string bf = buildFile.string();
  const json doc = parseJson(readText(buildFile), bf);
  auto fail = [&](const std::string& path, const std::string& what) {
    throw DataError(bf + ": " + path + ": " + what);
  };
  if (!doc.is_object()) fail("/", "expected an object" + got(doc));
  for (auto& [k, v] : doc.items())
    if (k != "scenes") fail(step(k), "unknown key " + quote(k) + " (known keys: scenes)");
  auto it = doc.find("scenes");
  if (it == doc.end()) fail("/", "missing key \"scenes\"");
  if (!it->is_array() || it->empty())
    fail("/scenes", "expected a list of scene names, at least one" + got(*it));

  SceneCatalogue cat;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& v = (*it)[i];
    const std::string path = "/scenes" + step(i);
    if (!v.is_string()) fail(path, "expected a scene name" + got(v));
    const std::string name = v.get<std::string>();
    // A scene name is the stem of a file in this folder, never a path to elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
      fail(path, "expected a scene name (the stem of a file in " + sceneDir.string() + ")" + got(v));
    if (!seen.insert(name).second) fail(path, "scene " + quote(name) + " is listed twice");
    const std::filesystem::path file = sceneDir / (name + ".json");
    // The name is the file's: one the system refuses (too long, say) is the list's fault.
    std::error_code ec;
    const bool found = std::filesystem::is_regular_file(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      fail(path, "cannot read the scene file for " + quote(name) + ": " + ec.message());
    if (!found) fail(path, "no scene file " + printable(file.string(), 200));
    cat.add(loader.loadFile(file));
  }
  return cat;
}

void SceneCatalogue::add(SceneData scene) {
  const std::string name = scene.name;
  // Adding a scene again replaces its data and keeps its place in the build order.
  if (!scenes_.count(name)) order_.push_back(name);
  scenes_[name] = std::make_shared<const SceneData>(std::move(scene));
}

const SceneData* SceneCatalogue::find(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const SceneData> SceneCatalogue::findShared(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second;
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
