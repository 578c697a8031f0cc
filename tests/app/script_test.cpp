// Input scripts and the command line at their limits: only what a finger can reach, run
// lengths that fit, a folder given as the script, and hostile text in error messages.
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using test::Headless;

// --- the real binary ---------------------------------------------------------------------

using test::GameRun;

/// A folder of its own per test, for scripts, stored integers and the output.
class ScriptFiles : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) { return scratch_.write(name, text); }
  // Puts `--headless` in front of the test's own arguments and hands the binary this test's
  // folder, so the runs of one test share that folder and those of different tests do not.
  GameRun run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), args.begin(), args.end());
    return test::runGame(all, dir);
  }

 private:
  // Must stay declared above `dir`: members are initialised in the order of declaration, and `dir`
  // takes its value from this one.
  test::ScratchDir scratch_{"snack_script"};

 protected:
  const fs::path dir = scratch_.path();
};

// --- only what a finger can reach --------------------------------------------------------

const char* kViewScene = R"({
  "objects": [
    { "name": "middle", "pos": [0, 0], "collider": { "size": [1, 1] } },
    { "name": "NEXT", "pos": [6.5, -3.7], "collider": { "size": [1, 1] } },
    { "name": "corner", "pos": [0, 0] },
    { "name": "below", "pos": [0, -5.01] }
  ]
})";

// GoogleTest builds a new fixture for each test, so objects or a camera moved in one test are back
// in place for the next.
class OffScreen : public ::testing::Test {
 protected:
  OffScreen() { h.loadJson(kViewScene); }

  /// Runs `text` to its end or its first error; returns the error ("" when none).
  std::string run(const std::string& text) {
    // Each call makes a new runner on the same engine, so object positions and the camera set by
    // the test still hold, and line numbers in errors start again at 1.
    ScriptRunner r(h.engine(), parseScript(text, "v.txt"), Headless::kFrame, {});
    try {
      // The body is empty because the condition does the work: stepFrame() plays one frame and
      // returns false once the script has ended.
      while (r.stepFrame()) {
      }
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "";
  }
  Headless h;
};

TEST_F(OffScreen, PressingOnAnObjectOutsideTheViewStopsTheScript) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"tap NEXT", "script v.txt:1: \"NEXT\" is off the screen"},
      {"wait 0.05\ndrag NEXT middle", "script v.txt:2: \"NEXT\" is off the screen"},
      {"hold NEXT middle 1", "script v.txt:1: \"NEXT\" is off the screen"},
      {"tap below", "script v.txt:1: \"below\" is off the screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A new engine for each case, so that a pointer left down by one case cannot reach the
    // pointerDown check of the next.
    Headless fresh;
    fresh.loadJson(kViewScene);
    ScriptRunner r(fresh.engine(), parseScript(c.script, "v.txt"), Headless::kFrame, {});
    try {
      while (r.stepFrame()) {
      }
      // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip the
      // remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // Nothing was pressed: the script stopped before the command's first frame.
    EXPECT_FALSE(fresh.engine().input().pointerDown);
  }
}

// The edge itself counts as on the screen, so the test uses the camera's own half sizes unrounded.
// The corners are written without an offset, which relies on the camera standing at the origin.
TEST_F(OffScreen, TheViewsEdgesAreOnTheScreen) {
  const Camera& cam = h.engine().camera();
  const float w = cam.halfWidth(), hh = cam.halfHeight();
  const Vec3 corners[] = {{w, hh, 0}, {-w, -hh, 0}, {w, -hh, 0}, {-w, hh, 0}};
  for (const Vec3& at : corners) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    h.obj("corner").setPosition(at);
    // "corner" has no collider, so its position alone decides. The drag is there because it begins
    // with a press of its own.
    EXPECT_EQ(run("tap corner\ndrag corner middle 0.05"), "");
  }
  // Just 0.01 units past the right edge, at mid height, is already refused: the limit has no slack
  // beyond the edge.
  h.obj("corner").setPosition({w + 0.01f, 0, 0});
  EXPECT_EQ(run("tap corner"), "script v.txt:1: \"corner\" is off the screen");
}

TEST_F(OffScreen, ThePlaceIsReadWhenTheCommandStarts) {
  // NEXT slides into view during the wait, as station 1's does before it can be tapped.
  ScriptRunner r(h.engine(), parseScript("wait 0.05\ntap NEXT", "v.txt"), Headless::kFrame, {});
  // These three frames use up the wait (3/60 s = 0.05 s). NEXT is still at x = 6.5 throughout, so
  // a place looked up at parse time or during the wait would be off the screen.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.stepFrame());
  h.obj("NEXT").setPosition({2.2f, -3.7f, 0});
  ASSERT_TRUE(r.stepFrame());  // the press frame of the tap
  EXPECT_TRUE(h.engine().input().pointerDown);
  // The tap takes two frames, the press and one more; the step after that finds nothing left to
  // play and returns false.
  EXPECT_TRUE(r.stepFrame());
  EXPECT_FALSE(r.stepFrame());
}

TEST_F(OffScreen, TheViewFollowsTheCamera) {
  // The camera now stands right on NEXT, and "middle" at the origin is 6.5 units to its left. The
  // two objects swap roles, which a check against fixed world limits would miss.
  h.engine().camera().position = {6.5f, -3.7f, 0};
  EXPECT_EQ(run("tap NEXT"), "");
  EXPECT_EQ(run("tap middle"), "script v.txt:1: \"middle\" is off the screen");
}

// Two fingers, as a child's hand has them, on station 1's jug (at 2.0, 1.8) and bowl.
TEST(TwoFingers, ASecondFingerNeverBreaksADragAndAFingerOnTheJugTakesOverFromAPalm) {
  struct Case {
    const char* what;
    const char* script;
  };
  const Case cases[] = {
      {"a second finger taps and lifts mid-drag",
       "wait 0.5\npress 2.0 1.8\nmove 1.8 1.0\npress2 -2 -4\nmove 1.6 0.4\nrelease2\n"
       "move 1.2 -0.6\nmove 0.8 -1.8\nmove 0.8 -1.8\nrelease\nwait 1"},
      {"a palm rests on the table, a finger drags the jug",
       "wait 0.5\npress -2 -4.4\nwait 0.2\npress2 2.0 1.8\nmove2 1.6 0.4\nmove2 1.2 -0.6\n"
       "move2 0.8 -1.8\nmove2 0.8 -1.8\nrelease2\nrelease\nwait 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless h;
    h.loadScene("Scene1");
    ScriptRunner r(h.engine(), parseScript(c.script, "two.txt"), Headless::kFrame, {});
    while (r.stepFrame()) {
    }
    EXPECT_TRUE(h.has("in bowl"));
    EXPECT_EQ(h.errors(), std::vector<std::string>{});
  }
}

TEST_F(ScriptFiles, StationOnesNextCannotBeTappedBeforeItSlidesIn) {
  const fs::path s = write("next.txt", "tap NEXT\n");
  const GameRun r = run({"--scene", "Scene1", "--script", s.string()});
  EXPECT_EQ(r.status, 2);
  // The whole error output is compared, so nothing else may be printed there. The script is named
  // by the path given on the command line.
  EXPECT_EQ(r.err, "script " + s.string() + ":1: \"NEXT\" is off the screen\n");
}

// --- run lengths that fit ----------------------------------------------------------------

TEST(ScriptLimits, DurationsBeyondADayPositionsBeyondTheScenesOrNotFiniteAreRefused) {
  // Two checks meet here: 1e300 fits a double and fails the range check, while 1e999 overflows one
  // and is turned down as no number, like inf and nan. At 60 frames a second 35791395.8 s would be
  // 2147483748 frames, 101 more than a 32-bit int holds. Messages repeat the number as it was
  // typed.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"wait 1e10", "script s.txt:1: wait: 1e10 is too long (at most 86400 s)"},
      {"hold Play Play 35791395.8", "script s.txt:1: hold: 35791395.8 is too long (at most 86400 s)"},
      {"drag a b 86400.5", "script s.txt:1: drag: 86400.5 is too long (at most 86400 s)"},
      {"back 1e300", "script s.txt:1: back: 1e300 is too long (at most 86400 s)"},
      {"wait inf", "script s.txt:1: wait: \"inf\" is not a number"},
      {"wait nan", "script s.txt:1: wait: \"nan\" is not a number"},
      {"wait 1e999", "script s.txt:1: wait: \"1e999\" is not a number"},
      // Beyond a float the pointer would be infinite; scene data keeps within 1000 units.
      {"press 1e39 0", "script s.txt:1: press: 1e39 is too far (positions are from -1000 to 1000 units)"},
      {"move 0 -1000.5", "script s.txt:1: move: -1000.5 is too far (positions are from -1000 to 1000 units)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    try {
      parseScript(c.text, "s.txt");
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // The limits themselves are allowed: 86400 s is 24 * 60 * 60, and 1000 and -1000 are the
  // outermost positions. The script is only parsed, so "a" and "b" need not exist.
  const Script day = parseScript("wait 86400\nhold a b 86400\ndrag a b 86400\nback 86400\npress 1000 -1000", "s.txt");
  EXPECT_EQ(day.commands.size(), 5u);
}

TEST(ScriptLimits, SecondsBeyondADayOrNotFiniteAreRefused) {
  const struct {
    const char* value;
    const char* error;
  } refused[] = {
      {"1e300", "--seconds: expected 0 to 86400 seconds, got 1e300"},
      {"86400.01", "--seconds: expected 0 to 86400 seconds, got 86400.01"},
      {"-1", "--seconds: expected 0 to 86400 seconds, got -1"},
      {"inf", "--seconds: \"inf\" is not a number"},
      {"nan", "--seconds: \"nan\" is not a number"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    try {
      parseOptions(std::vector<std::string>{"--seconds", c.value});
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // An exact comparison is fine here, since a double holds 86400 without rounding.
  EXPECT_EQ(parseOptions(std::vector<std::string>{"--seconds", "86400"}).seconds, 86400.0);
}

TEST_F(ScriptFiles, HugeRunLengthsStopTheRunInsteadOfBeingSkipped) {
  const GameRun seconds = run({"--seconds", "1e300"});
  EXPECT_EQ(seconds.status, 2);
  EXPECT_EQ(seconds.out, "");
  // The message is only searched for within the error output, while the script error further down
  // must be all of it.
  EXPECT_NE(seconds.err.find("--seconds: expected 0 to 86400 seconds, got 1e300"), std::string::npos) << seconds.err;

  // The good first line matters: the output must still be empty, so the whole script is checked
  // before any of it is played.
  const fs::path s = write("long.txt", "wait 0.1\nhold Play Play 35791395.8\n");
  const GameRun script = run({"--script", s.string()});
  EXPECT_EQ(script.status, 2);
  EXPECT_EQ(script.out, "");
  EXPECT_EQ(script.err, "script " + s.string() + ":2: hold: 35791395.8 is too long (at most 86400 s)\n");
}

// --- a folder as the script --------------------------------------------------------------

TEST_F(ScriptFiles, AFolderIsNotAScript) {
  try {
    // On Linux a folder can be opened like a file and only reading from it fails, so without a
    // check of its own it could pass for an empty script.
    loadScript(dir);
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "script " + dir.string() + ": cannot be read (is a folder)");
  }
  // The short --seconds bounds the run should the folder ever be accepted.
  const GameRun r = run({"--script", dir.string(), "--seconds", "0.1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "script " + dir.string() + ": cannot be read (is a folder)\n");
}

// --- hostile text in messages ------------------------------------------------------------

/// A megabyte of a word with a terminal escape and a newline at its start.
std::string hugeWord() { return "\x1b[2J\nx" + std::string(1 << 20, 'A'); }
// The cut is at 48 bytes of the original word, counted before escaping: ESC, `[2J`, the newline
// and `x` make 6, which leaves 42 letters. The shown text is longer than 48, as ESC alone becomes
// four characters.
const std::string kShown = "\\x1B[2J\\nx" + std::string(48 - 6, 'A') + "...";
/// The same for a script, whose lines a newline would end: a control byte in its place.
std::string hugeScriptWord() { return "\x1b[2J\x01x" + std::string(1 << 20, 'A'); }
// The arithmetic is that of kShown, as the control byte also counts as one; it has no short escape
// and appears as `\x01`.
const std::string kShownScript = "\\x1B[2J\\x01x" + std::string(48 - 6, 'A') + "...";

TEST(HostileText, ScriptMessagesShowItEscapedAndCut) {
  const std::string w = hugeScriptWord();
  const struct {
    std::string text, error;
  } cases[] = {
      {w, "script s.txt:1: unknown command \"" + kShownScript + "\" (commands: wait, press, move, release, press2, move2, release2, drag, hold, "
          "tap, back, dump)"},
      {"wait " + w, "script s.txt:1: wait: \"" + kShownScript + "\" is not a number"},
      {"press 1 " + w, "script s.txt:1: press: \"" + kShownScript + "\" is not a number"},
      {"wait -1." + std::string(1 << 20, '0'), "script s.txt:1: wait: -1." + std::string(45, '0') +
                                                   "... is not a duration (expected 0 s or more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    try {
      parseScript(c.text, "s.txt");
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(HostileText, ObjectNamesAndFileNamesAreEscaped) {
  Headless h;
  h.loadJson(R"({ "objects": [] })");
  // Parsing accepts any quoted name, since objects are looked up only when the command starts; the
  // error therefore comes from stepFrame() below. The script's file name carries an escape byte
  // too, as it is printed in the same message.
  ScriptRunner r(h.engine(), parseScript("tap \"" + hugeScriptWord() + "\"", "s\x1b.txt"), Headless::kFrame, {});
  try {
    r.stepFrame();
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "script s\\x1B.txt:1: no object named \"" + kShownScript + "\"");
  }
  try {
    // ESC ]0; up to the bell character sets the title of many terminals, so printing this name raw
    // would act on the user's window.
    loadScript("/nonexistent/\x1b]0;owned\a.txt");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    // rfind with position 0 tests for a prefix; the reason that follows "cannot be read" is left
    // open.
    EXPECT_EQ(std::string(e.what()).rfind("script /nonexistent/\\x1B]0;owned\\x07.txt: cannot be read", 0), 0u)
        << e.what();
  }
}

TEST(HostileText, OptionMessagesShowItEscapedAndCut) {
  const std::string w = hugeWord();
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--ads", w}, "--ads: \"" + kShown + "\" is not one of ready, unready, skip, fail"},
      {{"--trace", w}, "--trace: \"" + kShown + "\" is not a trace channel (channels: sound, particles, gate)"},
      {{"--set", w}, "--set: expected FIELD=VALUE, got \"" + kShown + "\""},
      {{"--seconds", w}, "--seconds: \"" + kShown + "\" is not a number"},
      {{"--fps", w}, "--fps: \"" + kShown + "\" is not a whole number of 0 or more"},
      {{"--screenshot", w, "f.png"}, "--screenshot: \"" + kShown + "\" is not a number"},
      {{"--setting", w + "=1"}, "--setting: unknown setting \"" + kShown +
                                    "\" (settings: storeHost, privacyHost, packageId, developerId, adGameId, "
                                    "socialPage1, socialPage2, fontPath, grownUpsGate, language)"},
      {{w}, "unexpected argument \"" + kShown + "\""},
      {{"--" + w}, "unknown option --\\x1B[2J\\nx" + std::string(48 - 8, 'A') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 12));
    try {
      parseOptions(c.args);
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST_F(ScriptFiles, AMegabyteWordGivesAShortEscapedMessage) {
  const fs::path s = write("huge.txt", "wait 0\n" + hugeScriptWord() + "\n");
  const GameRun r = run({"--script", s.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script " + s.string() + ":2: unknown command \"" + kShownScript +
                       "\" (commands: wait, press, move, release, press2, move2, release2, drag, hold, tap, back, dump)\n");
}

TEST_F(ScriptFiles, SceneNamesAndGameStateValuesAreEscaped) {
  // One argument may hold at most 128 KiB on Linux.
  const std::string w = "\x1b[2J\nx" + std::string(64 * 1024, 'A');
  const GameRun scene = run({"--scene", w, "--seconds", "0"});
  EXPECT_EQ(scene.status, 2);
  EXPECT_EQ(scene.err.rfind("--scene: no scene named \"" + kShown + "\" (scenes: Loading1, MainMenu,", 0), 0u)
      << scene.err.substr(0, 200);
  // The argument is over 64 KiB, so this bound fails if the word is printed in full anywhere in
  // the message, including after the prefix checked above.
  EXPECT_LT(scene.err.size(), 400u);

  // Here the field is known and its value is bad, so the value is quoted; in the run after it the
  // field name is the bad part and is shown without quotes.
  const GameRun set = run({"--set", "Sceconds=" + w, "--seconds", "0"});
  EXPECT_EQ(set.status, 2);
  EXPECT_EQ(set.err, "--set: game-state field Sceconds takes an integer, got \"" + kShown + "\"\n");
  const GameRun field = run({"--set", w + "=1", "--seconds", "0"});
  EXPECT_EQ(field.status, 2);
  EXPECT_EQ(field.err, "--set: unknown game-state field \\x1B[2J\\nx" + std::string(48 - 6, 'A') + "...\n");
}

}  // namespace
}  // namespace snack
