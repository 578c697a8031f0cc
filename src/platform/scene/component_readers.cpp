#include "platform/scene/component_readers.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/components.hpp"
#include "platform/motion/argtween.hpp"
#include "platform/physics/physics.hpp"
#include "platform/services/assets.hpp"

namespace snack::scenefile {

namespace {

using jsoncheck::got;
using jsoncheck::hint;
using jsoncheck::quote;
using jsoncheck::step;

// Both the upper bound in particles() and the number its error message prints, so the two cannot
// drift apart.
constexpr int kMaxBurst = static_cast<int>(ParticleEffect::kMaxParticles);

// The locals are scratch space shared by several keys. A setter runs only when its own read
// reports that the key was there, so a value left over from an earlier key never reaches the
// component.
std::shared_ptr<Component> spriteRenderer(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"sprite", "order", "visible", "size", "pivot", "color", "flipX"});
  auto c = std::make_shared<SpriteRenderer>();
  Vec3 v;
  int order = 0;
  unsigned color = 0;
  bool b = true;
  // A given size wins over the sprite's own, so it is set first.
  if (r.optVec(j, "size", path, v, 0, kSize)) c->setSize(v);
  // The one key a sprite cannot do without. The name passes the catalogue check before setSprite()
  // sees it, so an unknown sprite is reported with its place in the file.
  c->setSprite(r.sprite(r.required(j, "sprite", path), path + "/sprite"), r.assets());
  if (r.opt(j, "order", path, order)) c->setOrder(order);
  if (r.opt(j, "visible", path, b)) c->setVisible(b);
  if (r.optVec(j, "pivot", path, v, 0, kPivot)) c->setPivot(v);
  if (r.optColor(j, "color", path, color)) c->setColor(color);
  if (r.opt(j, "flipX", path, b)) c->setFlipX(b);
  return c;
}

// An empty object is valid here: each key is optional, and a missing one leaves the collider's own
// default.
std::shared_ptr<Component> collider(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"size", "center", "enabled", "trigger"});
  auto c = std::make_shared<BoxCollider>();
  Vec3 v;
  bool b = true;
  if (r.optVec(j, "size", path, v, 0, kSize)) c->setSize(v);
  if (r.optVec(j, "center", path, v, 0, kOffset)) c->setCenter(v);
  if (r.opt(j, "enabled", path, b)) c->setEnabled(b);
  if (r.opt(j, "trigger", path, b)) c->setTrigger(b);
  return c;
}

// Fills in settings only. A new PhysicsBody has a null body_, so the starting velocity goes into
// initialVelocity, not through setVelocity(), which is for a body that is already moving.
std::shared_ptr<Component> body(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"type", "gravityScale", "linearDamping", "fixedRotation", "velocity", "enabled"});
  auto p = std::make_shared<PhysicsBody>();
  // The enum values go in as int because optEnum() takes one kind of table for each enum type. A
  // missing key keeps the member's default, dynamic.
  r.optEnum(j, "type", path, p->type,
            {{"static", int(BodyType::Static)},
             {"kinematic", int(BodyType::Kinematic)},
             {"dynamic", int(BodyType::Dynamic)}},
            "body type");
  r.optNumber(j, "gravityScale", path, p->gravityScale, kGravityScale);
  r.optNumber(j, "linearDamping", path, p->linearDamping, kDamping);
  r.opt(j, "fixedRotation", path, p->fixedRotation);
  r.optVec(j, "velocity", path, p->initialVelocity, 0, kVelocity);
  bool on = true;
  if (r.opt(j, "enabled", path, on)) p->setEnabled(on);
  return p;
}

std::shared_ptr<Component> particles(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path,
         {"burst", "rate", "duration", "lifetime", "speed", "spread", "direction", "gravity", "size", "endSize",
          "color", "endColor", "sprite", "order", "loop", "enabled"});
  auto p = std::make_shared<ParticleEffect>();
  // A reference into the component: each read below writes straight into its settings, and nothing
  // has to be copied back.
  ParticleSettings& s = p->settings;
  // A burst beyond the live cap would only be cut short.
  if (r.opt(j, "burst", path, s.burst) && (s.burst < 0 || s.burst > kMaxBurst))
    r.fail(path + "/burst", "expected a particle count from 0 to " + std::to_string(kMaxBurst) + got(j.at("burst")));
  r.optNumber(j, "rate", path, s.rate, kRate);
  r.optNumber(j, "duration", path, s.duration, kSeconds);
  r.optNumber(j, "lifetime", path, s.lifetime, kSeconds);
  r.optNumber(j, "speed", path, s.speed, kSpeed);
  r.optNumber(j, "spread", path, s.spread, kSpread);
  r.optNumber(j, "direction", path, s.direction, kAngle);
  r.optNumber(j, "gravity", path, s.gravity, kGravity);
  r.optNumber(j, "size", path, s.size, kSize);
  r.optNumber(j, "endSize", path, s.endSize, kSize);
  r.optColor(j, "color", path, s.color);
  r.optColor(j, "endColor", path, s.endColor);
  // Read in two steps because an empty string is allowed here, while r.sprite() would look it up
  // in the catalogue. The second call is made for its check alone; the name is already stored.
  if (auto* v = r.member(j, "sprite")) {
    r.value(*v, path + "/sprite", s.sprite);
    if (!s.sprite.empty()) r.sprite(*v, path + "/sprite");  // empty: round dots
  }
  r.opt(j, "order", path, s.order);
  r.opt(j, "loop", path, s.loop);
  bool on = true;
  if (r.opt(j, "enabled", path, on)) p->setEnabled(on);
  return p;
}

std::shared_ptr<Component> sound(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"clip", "volume", "loop", "playOnStart", "music", "enabled"});
  auto s = std::make_shared<SoundSource>();
  s->setClip(r.clip(r.required(j, "clip", path), path + "/clip"), r.assets());
  r.optNumber(j, "volume", path, s->volume, kVolume);
  r.opt(j, "loop", path, s->loop);
  r.opt(j, "playOnStart", path, s->playOnStart);
  r.opt(j, "music", path, s->music);
  bool on = true;
  if (r.opt(j, "enabled", path, on)) s->setEnabled(on);
  return s;
}

std::shared_ptr<Component> text(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"text", "say", "width", "size", "color", "outline", "align", "order", "enabled"});
  auto t = std::make_shared<TextMesh>();
  std::string s;
  if (r.opt(j, "text", path, s)) t->setText(std::move(s));
  r.opt(j, "say", path, t->say);
  r.optNumber(j, "width", path, t->width, kTextWidth);
  r.optNumber(j, "size", path, t->size, kTextSize);
  r.optColor(j, "color", path, t->color);
  r.optColor(j, "outline", path, t->outline);
  r.optEnum(j, "align", path, t->align,
            {{"left", int(TextAlign::Left)}, {"center", int(TextAlign::Center)}, {"right", int(TextAlign::Right)}},
            "alignment");
  r.opt(j, "order", path, t->order);
  bool on = true;
  if (r.opt(j, "enabled", path, on)) t->setEnabled(on);
  return t;
}

std::shared_ptr<Component> animator(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"clips", "default", "playOnStart", "enabled"});
  auto a = std::make_shared<SpriteAnimator>();
  if (auto* clips = r.member(j, "clips")) {
    if (!clips->is_array()) r.fail(path + "/clips", "expected a list of clips" + got(*clips));
    std::unordered_set<std::string> names;
    for (std::size_t i = 0; i < clips->size(); ++i) {
      const Json& c = (*clips)[i];
      const std::string cpath = path + "/clips" + step(i);
      r.keys(c, cpath, {"name", "frames", "fps", "wrap"});
      AnimationClip clip;
      clip.name = r.req<std::string>(c, "name", cpath);
      if (!names.insert(clip.name).second) r.fail(cpath + "/name", "a second clip named " + quote(clip.name));
      const Json& frames = r.required(c, "frames", cpath);
      if (!frames.is_array() || frames.empty())
        r.fail(cpath + "/frames", "expected a list of sprite names" + got(frames));
      for (std::size_t f = 0; f < frames.size(); ++f)
        clip.frames.push_back(r.sprite(frames[f], cpath + "/frames" + step(f)));
      r.optNumber(c, "fps", cpath, clip.fps, kFps);
      r.optEnum(c, "wrap", cpath, clip.wrap,
                {{"once", int(WrapMode::Once)}, {"loop", int(WrapMode::Loop)}, {"pingPong", int(WrapMode::PingPong)}},
                "wrap mode");
      a->clips.push_back(std::move(clip));
    }
  }
  if (r.opt(j, "default", path, a->defaultClip) &&
      std::none_of(a->clips.begin(), a->clips.end(), [&](auto& c) { return c.name == a->defaultClip; })) {
    std::vector<std::string> names;
    for (auto& c : a->clips) names.push_back(c.name);
    r.fail(path + "/default", "no clip named " + quote(a->defaultClip) + hint(a->defaultClip, names, "clips"));
  }
  r.opt(j, "playOnStart", path, a->playOnStart);
  if (a->playOnStart && a->clips.empty()) r.fail(path + "/playOnStart", "there is no clip to play");
  bool on = true;
  if (r.opt(j, "enabled", path, on)) a->setEnabled(on);
  return a;
}

std::shared_ptr<Component> button(const SceneReader& r, const Json& j, const std::string& path) {
  auto b = std::make_shared<ToolkitButton>();
  // The list includes the keys of the operation call, because operation() reads them from this
  // same object and does not reject unknown keys itself.
  r.keys(j, path, {"object", "behaviour", "op", "arg", "enabled"});
  b->onTap = r.operation(j, path);
  bool on = true;
  r.opt(j, "enabled", path, on);
  b->setEnabled(on);
  return b;
}

// Takes no motion data from the scene: the only thing to set is whether the component starts
// enabled.
std::shared_ptr<Component> pathTween(const SceneReader& r, const Json& j, const std::string& path) {
  r.keys(j, path, {"enabled"});
  auto p = std::make_shared<PathTween>();
  bool on = true;
  r.opt(j, "enabled", path, on);
  p->setEnabled(on);
  return p;
}

// The row order matters twice: object() attaches components in it, and objectKeys() lists the
// known keys in it. A row with a third entry is refused unless the object also has that key. To
// add a component kind, write a reader and put its row after the row of whatever it needs.
const ComponentReader kReaders[] = {
    {"sprite", spriteRenderer},
    {"collider", collider},
    {"body", body, "collider", "a body needs a \"collider\" on the same object (its shape)"},
    {"particles", particles},
    {"sound", sound},
    {"text", text},
    {"animator", animator, "sprite", "an animator needs a \"sprite\" on the same object (the frames show there)"},
    {"button", button, "collider", "a button needs a \"collider\" on the same object (its touch area)"},
    {"pathTween", pathTween},
};

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
std::span<const ComponentReader> componentReaders() { return kReaders; }

}  // namespace snack::scenefile
