/*
 * Runs tweens described by a table of named arguments on an object's position, scale or rotation.
 * moveTo, scaleTo and rotateTo find or add the object's PathTween and hand it the table; request
 * checks it through TableReader and stores a Run, at most one for each kind. From the next frame
 * on, advance counts the delay down, lets begin fix the start and the change, and writes an eased
 * value each frame until the run ends. Looping runs with a length above zero go on until they are
 * replaced or stopped.
 */
#include "platform/motion/argtween.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/errors.hpp"

namespace snack {

namespace {

constexpr double kEps = kTimeEps;


const char* kindWord(ArgTweenKind k) {
  switch (k) {
    case ArgTweenKind::Move: return "move";
    case ArgTweenKind::Scale: return "scale";
    case ArgTweenKind::Rotate: return "rotate";
  }
  return "tween";
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Reads one table into a run, or throws DataError naming the object, the argument and what was expected.
class TableReader {
 public:
  TableReader(ArgTweenKind kind, const std::string& who) : kind_(kind), who_(who) {}

  // Goes over the table twice, first for the whole vector and then for everything else. A position
  // of (1, 2, 3) beside a y of 5 gives the target (1, 5, 3), in whichever order they were put.
  PathTween::Run read(const ArgTable& args) const {
    PathTween::Run r;
    r.kind = kind_;
    r.args = args;
    const char* vecName = nullptr;  // the argument that sets all three axes at once
    if (kind_ == ArgTweenKind::Move) vecName = "position";
    if (kind_ == ArgTweenKind::Scale) vecName = "scale";
    // The whole vector first, so single axes given beside it win whatever the table's order.
    for (const auto& [name, value] : args.entries())
      if (vecName && name == vecName) {
        r.to = vector(name, value);
        // All three axis bits at once: 1 for x, 2 for y and 4 for z.
        r.axes = 7;
      }
    bool hasTime = false;
    for (const auto& [name, value] : args.entries()) {
      if (name == "x" || name == "y" || name == "z") {
        // The letters are consecutive, so "y" gives axis 1 and sets bit 2.
        const int axis = name[0] - 'x';
        r.to[axis] = number(name, value);
        r.axes = static_cast<std::uint8_t>(r.axes | (1 << axis));
      } else if (vecName && name == vecName) {
        // Already read by the first pass; without this branch it would be refused as an unknown
        // argument. A rotation has no vector name, so there "position" and "scale" are refused.
        continue;
      } else if (name == "time") {
        r.duration = nonNegative(name, value);
        hasTime = true;
      } else if (name == "speed") {
        r.speed = number(name, value);
        if (!(r.speed > 0) || !std::isfinite(r.speed)) fail(name, "a speed above 0");
      } else if (name == "delay") {
        r.delay = nonNegative(name, value);
      } else if (name == "easetype" || name == "easeType") {
        const auto e = parseEase(text(name, value));
        if (!e)
          fail(name, "the name of an ease curve such as \"OutQuad\" or \"easeOutBack\", not \"" +
                         text(name, value) + "\"");
        r.ease = *e;
      } else if (name == "loopType" || name == "looptype") {
        // Case is ignored for matching, but the error below quotes the text as it was given.
        const std::string l = lower(text(name, value));
        if (l == "none")
          r.loop = ArgLoop::None;
        else if (l == "loop")
          r.loop = ArgLoop::Loop;
        else if (l == "pingpong" || l == "ping-pong")
          r.loop = ArgLoop::PingPong;
        else
          fail(name, "\"none\", \"loop\" or \"pingPong\", not \"" + text(name, value) + "\"");
      } else if (name == "islocal" || name == "isLocal") {
        // Only a real bool passes: a 1 is stored as a float and is refused.
        const bool* b = std::get_if<bool>(&value);
        if (!b) fail(name, "true or false");
        r.local = *b;
      } else {
        // A misspelt name would otherwise fall back to a default without a word.
        throw DataError(head() + "unknown argument \"" + name + "\"");
      }
    }
    if (!hasTime) r.duration = 1;
    if (r.axes == 0)
      throw DataError(head() + "the table gives no target (\"x\", \"y\", \"z\"" +
                      (vecName ? std::string(" or \"") + vecName + "\"" : std::string()) + ")");
    return r;
  }

 private:
  std::string head() const { return std::string(kindWord(kind_)) + " tween of \"" + who_ + "\": "; }
  [[noreturn]] void fail(const std::string& name, const std::string& expected) const {
    throw DataError(head() + "argument \"" + name + "\" must be " + expected);
  }
  float number(const std::string& name, const ArgTable::Value& v) const {
    const float* f = std::get_if<float>(&v);
    if (!f || !std::isfinite(*f)) fail(name, "a number");
    return *f;
  }
  float nonNegative(const std::string& name, const ArgTable::Value& v) const {
    const float f = number(name, v);
    if (f < 0) fail(name, "a number of seconds not below 0");
    return f;
  }
  Vec3 vector(const std::string& name, const ArgTable::Value& v) const {
    const Vec3* p = std::get_if<Vec3>(&v);
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
      fail(name, "a vector (x, y, z)");
    return *p;
  }
  const std::string& text(const std::string& name, const ArgTable::Value& v) const {
    const std::string* s = std::get_if<std::string>(&v);
    if (!s) fail(name, "a name");
    return *s;
  }

  ArgTweenKind kind_;
  // Held by reference, so the string must outlive the reader; request uses the reader within a
  // single expression.
  const std::string& who_;
};

}  // namespace

// --- ArgTable ----------------------------------------------------------------------------

const ArgTable::Value* ArgTable::get(const std::string& name) const {
  for (const auto& [n, v] : entries_)
    if (n == name) return &v;
  return nullptr;
}

// A repeated name replaces the value in its old place, so names stay unique. Tables compare entry
// by entry in order, so the same arguments put in another order count as a different table.
ArgTable& ArgTable::put(std::string name, Value v) {
  for (auto& [n, old] : entries_)
    if (n == name) {
      old = std::move(v);
      return *this;
    }
  entries_.emplace_back(std::move(name), std::move(v));
  return *this;
}

// --- PathTween ---------------------------------------------------------------------------

void PathTween::request(ArgTweenKind kind, const ArgTable& args) {
  auto same = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.kind == kind; });
  // Asked again every frame while a key is held: restarting would freeze the tween at its start.
  if (same != runs_.end() && same->args == args) return;
  static const std::string kDetached = "(no object)";
  // The table is read before runs_ is touched, so a bad one throws and leaves the running tween of
  // this kind as it was.
  Run r = TableReader(kind, owner_ ? owner_->name() : kDetached).read(args);
  // Stamps the request so that advance can skip the run for the rest of this frame.
  r.frame = host_ ? host_->frame() : 0;
  if (same != runs_.end())
    *same = std::move(r);
  else
    runs_.push_back(std::move(r));
}

Vec3 PathTween::read(const Run& r) const {
  const Transform& tr = owner_->transform();
  switch (r.kind) {
    case ArgTweenKind::Move: return r.local ? tr.localPosition() : tr.position();
    case ArgTweenKind::Scale: return tr.localScale();
    case ArgTweenKind::Rotate: return r.local ? tr.localEuler() : tr.euler();
  }
  return {};
}

void PathTween::write(const Run& r, Vec3 v) {
  Transform& tr = owner_->transform();
  switch (r.kind) {
    case ArgTweenKind::Move: r.local ? tr.setLocalPosition(v) : tr.setPosition(v); break;
    case ArgTweenKind::Scale: tr.setLocalScale(v); break;
    case ArgTweenKind::Rotate: r.local ? tr.setLocalEuler(v) : tr.setEuler(v); break;
  }
}

// Called when the delay is over, not at the request, so the tween starts from wherever the object
// stands by then.
void PathTween::begin(Run& r) {
  r.started = true;
  r.from = read(r);
  // Axes the table leaves out aim at their own start value. As write sets all three, the run holds
  // those axes still while it plays.
  for (int a = 0; a < 3; ++a)
    if ((r.axes & (1 << a)) == 0) r.to[a] = r.from[a];
  // A turn from 350 to 10 degrees becomes a change of 20 rather than -340.
  r.change = r.kind == ArgTweenKind::Rotate ? Vec3{shortestDegrees(r.from.x, r.to.x), shortestDegrees(r.from.y, r.to.y),
                                                   shortestDegrees(r.from.z, r.to.z)}
                                              : r.to - r.from;
  // A speed overrides any time given. A change of (3, 4, 0) has length 5, so at speed 2 it takes
  // 2.5 seconds; no distance gives a duration of 0, which advance ends at once.
  if (r.speed > 0) r.duration = r.change.length() / r.speed;
}

// Moves each run by dt and only marks the ones that end, removing them after the loop so that the
// indices hold while it runs.
void PathTween::advance(float dt) {
  if (runs_.empty() || !owner_) return;
  const std::uint64_t frame = host_ ? host_->frame() : 0;
  bool anyDone = false;
  std::vector<bool> done;  // only sized when a run ends
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& r = runs_[i];
    if (r.fresh) {
      // A run requested in frame 10 first counts time in frame 11, even if advance comes after the
      // request in frame 10.
      if (r.frame == frame) continue;
      r.fresh = false;
    }
    r.elapsed += dt;
    const double local = r.elapsed - r.delay;
    // Nothing is written during the delay, so other code can still move the object until then.
    if (local < -kEps) continue;
    if (!r.started) begin(r);
    const double d = r.duration;
    if (d <= 0 || (r.loop == ArgLoop::None && local >= d - kEps)) {
      // Lands exactly on the target; a repeat of no length has nothing left to show.
      write(r, r.to);
      if (done.empty()) done.resize(runs_.size());
      done[i] = true;
      anyDone = true;
      continue;
    }
    // Within rounding of the delay's end it shows the start value, not a hair past it.
    const double at = local < kEps ? 0.0 : local;
    // Counts the finished passes. With a duration of 0.5 and 0.6 seconds played, leg is 1, into is
    // 0.1 and frac is 0.2; a ping-pong run is then on its way back and shows the curve at 0.8.
    const double leg = std::floor((at + kEps) / d);
    // A frame within rounding of a turn shows the turn itself: curves such as the elastic
    // one are not continuous at their end.
    const double into = at - leg * d;
    // The tolerance added above can count a pass as finished slightly early, which makes into
    // negative; that too becomes 0.
    const float frac = into < kEps ? 0.0f : static_cast<float>(std::min(into / d, 1.0));
    // Even passes go forward and odd ones back. A plain loop goes forward each time and jumps back
    // to the start value.
    r.forward = r.loop != ArgLoop::PingPong || std::fmod(leg, 2.0) == 0;
    // The way back plays the curve backwards in time.
    const float p = r.forward ? frac : 1 - frac;
    // At the end the target itself is written, free of rounding; for the turn from 350 to 10 that
    // is 10, not 370.
    write(r, p >= 1 ? r.to : r.from + r.change * ease(r.ease, p));
  }
  if (!anyDone) return;
  // Closes the gaps in place and keeps the order: of runs A, B and C with B done, C moves to the
  // second slot and the tail is cut off.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (i < done.size() && done[i]) continue;
    if (kept != i) runs_[kept] = std::move(runs_[i]);
    ++kept;
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept), runs_.end());
}

// --- moveTo / scaleTo / rotateTo --------------------------------------------------------

namespace {
// Reuses the component the object already has, so that a new request meets the runs it may have to
// replace.
PathTween& pathTweenOf(GameObject& o) {
  if (auto* p = o.tryGet<PathTween>()) return *p;
  return *o.add<PathTween>();
}
}  // namespace

// The component is found or added before the table is checked, so an object can gain an empty
// PathTween even when the request throws.
void moveTo(GameObject& o, const ArgTable& args) { pathTweenOf(o).request(ArgTweenKind::Move, args); }
void scaleTo(GameObject& o, const ArgTable& args) { pathTweenOf(o).request(ArgTweenKind::Scale, args); }
void rotateTo(GameObject& o, const ArgTable& args) { pathTweenOf(o).request(ArgTweenKind::Rotate, args); }

}  // namespace snack
