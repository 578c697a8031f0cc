#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/math.hpp"

namespace snack {

class Engine;
class GameObject;

/// A script that cannot run: "script FILE:LINE: what is wrong".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptCommand {
  enum class Kind { Wait, Press, Move, Release, Press2, Move2, Release2, Drag, Hold, Tap, Back, Dump };
  Kind kind = Kind::Wait;
  int line = 0;
  std::vector<std::string> names;  // objects: drag/hold A B, tap A
  Vec3 at{};                       // press/move X Y (world units), and press2/move2
  double seconds = 0;              // wait, back, drag/hold travel
  double holdSeconds = 0;          // hold: time at B before the release
};

struct Script {
  std::string file;  // as given, for messages
  std::vector<ScriptCommand> commands;
};

/// Parses script text; every problem is a ScriptError naming the file and line.
Script parseScript(const std::string& text, const std::string& file);
/// Reads and parses a script file.
Script loadScript(const std::filesystem::path& file);

/// Plays a script into an engine one frame at a time, so the caller keeps the frame loop
/// (and can stop when the game quits). Pointer positions are world units at depth 0.
class ScriptRunner {
 public:
  using Printer = std::function<void(const std::string&)>;
  /// `print` receives each DUMP line (without a newline).
  ScriptRunner(Engine& engine, Script script, float frameTime, Printer print);

  /// Runs the commands that take no time, then one frame of the current command. Returns
  /// false, having run no frame, once the script has ended. Throws ScriptError when a
  /// command names an object that is not there when the command starts, or would press on
  /// one outside the camera's view.
  bool stepFrame();
  bool finished() const;

 private:
  void begin(const ScriptCommand& c);
  void frameOf(const ScriptCommand& c);
  Vec3 positionOf(const ScriptCommand& c, const std::string& name) const;
  /// positionOf, for the point a command presses: it must be on the screen.
  Vec3 pressPointOf(const ScriptCommand& c, const std::string& name) const;
  int framesFor(const ScriptCommand& c, double seconds) const;
  void pointerAt(Vec3 world);

  Engine& engine_;
  Script script_;
  float dt_;
  Printer print_;
  std::size_t next_ = 0;  // the command to begin next
  const ScriptCommand* current_ = nullptr;
  int frame_ = 0, frames_ = 0;  // frames of the current command done and in all
  int travel_ = 0;              // drag/hold: frames of movement
  Vec3 from_{}, to_{};
  bool secondHolds_ = false;  // the second finger took the press over (press2)
};

}  // namespace snack
