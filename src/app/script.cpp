#include "app/script.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "app/dump.hpp"
#include "app/options.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/printable.hpp"

namespace snack {

namespace {

using Kind = ScriptCommand::Kind;

// One command's grammar. `min` and `max` count the words after the command's name, and the same
// row serves the lookup, the count check and the error text.
struct Syntax {
  const char* name;
  Kind kind;
  const char* args;  // as the error messages show them
  std::size_t min, max;
};

constexpr Syntax kSyntax[] = {
    {"wait", Kind::Wait, "S", 1, 1},      {"press", Kind::Press, "X Y", 2, 2}, {"move", Kind::Move, "X Y", 2, 2},
    {"release", Kind::Release, "", 0, 0},
    // A second finger, as a touch screen has it: it lands, moves and lifts beside the first.
    {"press2", Kind::Press2, "X Y", 2, 2}, {"move2", Kind::Move2, "X Y", 2, 2}, {"release2", Kind::Release2, "", 0, 0},
    {"drag", Kind::Drag, "A B [S]", 2, 3}, {"hold", Kind::Hold, "A B S", 3, 3},
    {"tap", Kind::Tap, "A", 1, 1},        {"back", Kind::Back, "S", 1, 1},     {"dump", Kind::Dump, "", 0, 0},
};

// The travel time of a drag that gives none, and of each hold, whose own number is the time spent
// at the target.
constexpr double kDefaultDragSeconds = 0.5;

/// "script FILE: " or "script FILE:LINE: ", the start of every message about a script.
std::string scriptWhere(const std::string& file, int line = 0) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on `"..." + temporary`.
  std::string out = "script ";
  out += printable(file, kShownPathChars);
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
  }
  out += ": ";
  return out;
}

/// Splits a line into words: blanks separate them, double quotes keep blanks (and '#') inside
/// a word, a backslash in quotes escapes '"' or '\', and '#' outside quotes ends the line.
std::vector<std::string> words(const std::string& line, const std::string& where) {
  std::vector<std::string> out;
  std::string cur;
  // inWord is kept apart from `cur` so that "" counts as a word although it holds no characters.
  bool inWord = false, inQuote = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuote) {
      // Only an escaped quote or backslash loses its backslash; before other characters it is kept
      // as text.
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        cur += line[++i];
      } else if (c == '"') {
        inQuote = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      // A quote can open in the middle of a word and joins what surrounds it: a" b"c is the single
      // word "a b c".
      inQuote = inWord = true;
    } else if (c == '#') {
      // This applies inside an unquoted word too: Cup#2 reads as Cup, so a name containing '#'
      // needs quotes.
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // The carriage return counts as a blank, so files with Windows line ends read the same.
      // clear() puts `cur` back in a known state after the move.
      if (inWord) out.push_back(std::move(cur));
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  // Lines are split one at a time, so a quoted word cannot continue on the next line.
  if (inQuote) throw ScriptError(where + "unterminated quote");
  if (inWord) out.push_back(std::move(cur));
  return out;
}

// The whole word must be a finite number: "2s" is refused for its tail, and "inf" and "nan"
// because from_chars would accept them.
double number(const std::string& text, const char* command, const std::string& where) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v))
    throw ScriptError(where + command + ": " + inQuotes(text) + " is not a number");
  return v;
}

// The upper limit keeps frame counts within an int: a day at 1000 frames a second is 86,400,000
// frames.
double duration(const std::string& text, const char* command, const std::string& where) {
  const double v = number(text, command, where);
  if (v < 0) throw ScriptError(where + command + ": " + printable(text) + " is not a duration (expected 0 s or more)");
  if (v > kMaxRunSeconds)
    throw ScriptError(where + command + ": " + printable(text) + " is too long (at most " +
                      std::to_string(static_cast<long>(kMaxRunSeconds)) + " s)");
  return v;
}

// Script positions are world units: the view is 10 units high and scene data keeps objects
// within 1000 units of the origin. Further out is a mistake, and beyond a float's range the
// pointer would be infinite.
constexpr double kMaxPosition = 1000;

double position(const std::string& text, const char* command, const std::string& where) {
  const double v = number(text, command, where);
  if (std::abs(v) > kMaxPosition)
    throw ScriptError(where + command + ": " + printable(text) + " is too far (positions are from -" +
                      std::to_string(static_cast<long>(kMaxPosition)) + " to " +
                      std::to_string(static_cast<long>(kMaxPosition)) + " units)");
  return v;
}

std::string plural(std::size_t n) { return n == 1 ? " argument" : " arguments"; }

}  // namespace

Script parseScript(const std::string& text, const std::string& file) {
  Script script;
  script.file = file;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = scriptWhere(file, lineNo);
    std::vector<std::string> w = words(line, where);
    if (w.empty()) continue;

    const Syntax* syn = nullptr;
    for (const Syntax& s : kSyntax)
      if (w[0] == s.name) syn = &s;
    if (!syn) {
      std::string known;
      for (const Syntax& s : kSyntax) known += std::string(known.empty() ? "" : ", ") + s.name;
      throw ScriptError(where + "unknown command " + inQuotes(w[0]) + " (commands: " + known + ")");
    }
    const std::size_t n = w.size() - 1;
    if (n < syn->min || n > syn->max) {
      std::string takes = syn->max == 0 ? "no arguments"
                          : syn->min == syn->max
                              ? std::to_string(syn->min) + plural(syn->min)
                              : std::to_string(syn->min) + " or " + std::to_string(syn->max) + " arguments";
      std::string form = syn->max == 0 ? "" : std::string(" (") + syn->name + " " + syn->args + ")";
      throw ScriptError(where + syn->name + " takes " + takes + form + ", got " + std::to_string(n));
    }

    ScriptCommand c;
    c.kind = syn->kind;
    c.line = lineNo;
    switch (c.kind) {
      case Kind::Wait:
      case Kind::Back: c.seconds = duration(w[1], syn->name, where); break;
      case Kind::Press:
      case Kind::Move:
      case Kind::Press2:
      case Kind::Move2:
        c.at = {static_cast<float>(position(w[1], syn->name, where)),
                static_cast<float>(position(w[2], syn->name, where)), 0};
        break;
      case Kind::Drag:
        c.names = {w[1], w[2]};
        c.seconds = n == 3 ? duration(w[3], syn->name, where) : kDefaultDragSeconds;
        break;
      case Kind::Hold:
        c.names = {w[1], w[2]};
        c.seconds = kDefaultDragSeconds;
        c.holdSeconds = duration(w[3], syn->name, where);
        break;
      case Kind::Tap: c.names = {w[1]}; break;
      case Kind::Release:
      case Kind::Release2:
      case Kind::Dump: break;
    }
    script.commands.push_back(std::move(c));
  }
  return script;
}

Script loadScript(const std::filesystem::path& file) {
  const std::string where = scriptWhere(file.string());
  // A folder opens like a file and then reads as nothing: it would pass for an empty script.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw ScriptError(where + "cannot be read (is a folder)");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(where + "cannot be read (" + std::strerror(errno) + ")");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail bit of `text`, not the bad bit of `in`, so it passes and gives a
  // script without commands.
  if (in.bad()) throw ScriptError(where + "cannot be read");
  return parseScript(text.str(), file.string());
}

// --- ScriptRunner ----------------------------------------------------------------------

ScriptRunner::ScriptRunner(Engine& engine, Script script, float frameTime, Printer print)
    : engine_(engine), script_(std::move(script)), dt_(frameTime), print_(std::move(print)) {}

// Commands that take no frames still count as pending: with a final dump left to print this is
// false until stepFrame() has run it.
bool ScriptRunner::finished() const { return !current_ && next_ >= script_.commands.size(); }

int ScriptRunner::framesFor(const ScriptCommand& c, double seconds) const {
  // Rounds to the nearest frame: 0.5 s at 60 fps is 30 frames, and 0.001 s is none. The test below
  // is written as a negation so that a NaN, which compares false, is refused as well.
  const double frames = std::round(seconds / static_cast<double>(dt_));
  // Parsing keeps durations within a day; only a frame time far below the game's could overflow.
  if (!(frames <= static_cast<double>(std::numeric_limits<int>::max())))
    throw ScriptError(scriptWhere(script_.file, c.line) + "too many frames at this frame rate");
  return static_cast<int>(frames);
}

// The input holds screen coordinates, so the point is converted with the camera as it stands now.
// A pointer left alone stays at its place on the screen if the camera moves later.
void ScriptRunner::pointerAt(Vec3 world) { engine_.input().pointer = engine_.camera().worldToScreen(world); }

Vec3 ScriptRunner::positionOf(const ScriptCommand& c, const std::string& name) const {
  // An active object of that name first; an inactive one still has a place to point at.
  const GameObject* o = engine_.tryFind(name);
  if (!o) o = engine_.tryFindAny(name);
  if (!o) throw ScriptError(scriptWhere(script_.file, c.line) + "no object named " + inQuotes(name));
  const Vec3 p = o->position();
  return {p.x, p.y, 0};
}

// Only the start of a drag or hold is checked this way; its target goes through positionOf() and
// may lie outside the view. With the camera at x = 2 and a half width of 3, x from -1 to 5 can be
// pressed.
Vec3 ScriptRunner::pressPointOf(const ScriptCommand& c, const std::string& name) const {
  // A finger presses only on the screen: an object still waiting outside the view (a control
  // before it slides in) cannot be pressed. The edges count as on the screen.
  const Vec3 p = positionOf(c, name);
  const Camera& cam = engine_.camera();
  const ViewExtents view = cam.extents();
  if (std::fabs(p.x - cam.position.x) > view.halfWidth || std::fabs(p.y - cam.position.y) > view.halfHeight)
    throw ScriptError(scriptWhere(script_.file, c.line) + inQuotes(name) + " is off the screen");
  return p;
}

void ScriptRunner::begin(const ScriptCommand& c) {
  frame_ = 0;
  travel_ = 0;
  switch (c.kind) {
    case Kind::Wait: frames_ = framesFor(c, c.seconds); break;
    case Kind::Press:
    case Kind::Move:
    case Kind::Release:
    case Kind::Press2:
    case Kind::Move2:
    case Kind::Release2: frames_ = 1; break;
    case Kind::Drag:
    case Kind::Hold:
      from_ = pressPointOf(c, c.names[0]);
      to_ = positionOf(c, c.names[1]);
      travel_ = std::max(1, framesFor(c, c.seconds));
      frames_ = 1 + travel_ + (c.kind == Kind::Hold ? framesFor(c, c.holdSeconds) : 0) + 1;
      break;
    case Kind::Tap:
      from_ = pressPointOf(c, c.names[0]);
      frames_ = 2;
      break;
    case Kind::Back: frames_ = std::max(1, framesFor(c, c.seconds)); break;
    case Kind::Dump:
      print_(dumpLine(engine_));
      frames_ = 0;
      break;
  }
}

void ScriptRunner::frameOf(const ScriptCommand& c) {
  InputState& in = engine_.input();
  const bool last = frame_ == frames_ - 1;
  switch (c.kind) {
    case Kind::Wait: break;
    case Kind::Press:
      pointerAt(c.at);
      in.pointerDown = true;
      break;
    case Kind::Move: pointerAt(c.at); break;
    case Kind::Release:
      if (!secondHolds_) in.pointerDown = false;  // the first finger's lift, once it let go of the press
      break;
    // The second finger is heard only where the window would hear it: taking over a press
    // that holds nothing, with something under it; else it lands, moves and lifts unheard.
    case Kind::Press2:
      if (in.pointerDown && !secondHolds_ && engine_.takesOver(engine_.camera().worldToScreen(c.at))) {
        pointerAt(c.at);
        ++in.touch;
        secondHolds_ = true;
      }
      break;
    case Kind::Move2:
      if (secondHolds_) pointerAt(c.at);
      break;
    case Kind::Release2:
      if (secondHolds_) in.pointerDown = false;
      secondHolds_ = false;
      break;
    case Kind::Drag:
    case Kind::Hold:
      if (frame_ == 0) {
        pointerAt(from_);
        in.pointerDown = true;
      } else if (frame_ <= travel_) {
        const float f = static_cast<float>(frame_) / static_cast<float>(travel_);
        pointerAt(from_ + (to_ - from_) * f);
      } else if (last) {
        in.pointerDown = false;
      }
      break;
    case Kind::Tap:
      if (frame_ == 0) {
        pointerAt(from_);
        in.pointerDown = true;
      } else {
        in.pointerDown = false;
      }
      break;
    case Kind::Back: in.backDown = true; break;
    case Kind::Dump: break;
  }
  engine_.step(dt_);
  if (c.kind == Kind::Back && last) in.backDown = false;
}

// Steps the engine exactly once and returns true, or returns false without a step when no command
// is left that needs a frame.
bool ScriptRunner::stepFrame() {
  // Commands that take no frame (dump, wait 0) run at once, in order.
  while (!current_) {
    if (next_ >= script_.commands.size()) return false;
    // next_ moves on before begin() runs. The address kept in current_ stays valid because the
    // command list is not changed while the script plays.
    const ScriptCommand& c = script_.commands[next_++];
    begin(c);
    if (frames_ > 0) current_ = &c;
  }
  const ScriptCommand& c = *current_;
  frameOf(c);
  // After a command's last frame current_ is cleared, so a dump that follows prints at the start
  // of the next call, before that call steps the engine.
  if (++frame_ >= frames_) current_ = nullptr;
  return true;
}

}  // namespace snack
