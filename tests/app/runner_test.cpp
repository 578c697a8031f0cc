// The headless runner: command line, input scripts, DUMP lines, and the real binary's exit
// statuses and output.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dump.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using test::Headless;

// --- script parsing ----------------------------------------------------------------------

struct BadScript {
  // Script source, handed to parseScript under the name s.txt.
  const char* text;
  // The complete what() text, so a change to the wording, the quoting or the list of commands
  // shows up here.
  const char* message;
};

TEST(ScriptParse, ReportsFileLineAndWhatIsWrong) {
  const BadScript cases[] = {
      {"jump 1", "script s.txt:1: unknown command \"jump\" (commands: wait, press, move, release, press2, move2, release2, drag, hold, tap, "
                 "back, dump)"},
      {"wait 1\n\n# fine\nwait", "script s.txt:4: wait takes 1 argument (wait S), got 0"},
      {"press 1", "script s.txt:1: press takes 2 arguments (press X Y), got 1"},
      {"drag a", "script s.txt:1: drag takes 2 or 3 arguments (drag A B [S]), got 1"},
      {"drag a b 1 2", "script s.txt:1: drag takes 2 or 3 arguments (drag A B [S]), got 4"},
      {"hold a b", "script s.txt:1: hold takes 3 arguments (hold A B S), got 2"},
      {"release now", "script s.txt:1: release takes no arguments, got 1"},
      {"dump all", "script s.txt:1: dump takes no arguments, got 1"},
      {"wait soon", "script s.txt:1: wait: \"soon\" is not a number"},
      {"wait 1s", "script s.txt:1: wait: \"1s\" is not a number"},
      {"move 1 nan", "script s.txt:1: move: \"nan\" is not a number"},
      {"drag a b x", "script s.txt:1: drag: \"x\" is not a number"},
      {"back -1", "script s.txt:1: back: -1 is not a duration (expected 0 s or more)"},
      {"wait 1\ntap \"p_btn_1 (1)", "script s.txt:2: unterminated quote"},
      {"Wait 1", "script s.txt:1: unknown command \"Wait\" (commands: wait, press, move, release, press2, move2, release2, drag, hold, tap, "
                 "back, dump)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseScript(c.text, "s.txt");
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
    }
  }
}

TEST(ScriptParse, QuotedNamesCommentsAndDefaults) {
  // One script mixes what the parser has to tolerate: indentation, trailing comments, a # and
  // escaped quotes inside quoted names, a CRLF line ending and a zero duration.
  const Script s = parseScript(
      "# a demo\n"
      "\n"
      "  tap \"p_btn_1 (1)\"   # the second burst\n"
      "drag water1 \"bowl # 2\"\n"
      "hold a \"say \\\"hi\\\"\" 1.5\n"
      "press -1.25 2\r\n"
      "back 0\n",
      "s.txt");
  // Fatal on purpose, because the checks below index into commands.
  ASSERT_EQ(s.commands.size(), 5u);
  EXPECT_EQ(s.commands[0].kind, ScriptCommand::Kind::Tap);
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_EQ(s.commands[0].names, std::vector<std::string>{"p_btn_1 (1)"});
  // Inside quotes the # belongs to the name and starts no comment.
  EXPECT_EQ(s.commands[1].names, (std::vector<std::string>{"water1", "bowl # 2"}));
  EXPECT_DOUBLE_EQ(s.commands[1].seconds, 0.5);  // the default drag time
  EXPECT_EQ(s.commands[2].names, (std::vector<std::string>{"a", "say \"hi\""}));
  EXPECT_DOUBLE_EQ(s.commands[2].holdSeconds, 1.5);
  EXPECT_EQ(s.commands[3].kind, ScriptCommand::Kind::Press);
  EXPECT_FLOAT_EQ(s.commands[3].at.x, -1.25f);
  // This line of the script ends in \r\n; the \r must not stick to the last number and make it
  // unreadable.
  EXPECT_FLOAT_EQ(s.commands[3].at.y, 2.0f);
  // Zero is a valid duration for back, while -1 is refused in the test above.
  EXPECT_EQ(s.commands[4].line, 7);
}

TEST(ScriptParse, UnreadableFileNamesIt) {
  try {
    loadScript("/nonexistent/dir/s.txt");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the fixed part of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("script /nonexistent/dir/s.txt: cannot be read", 0), 0u) << e.what();
  }
}

// --- running scripts ---------------------------------------------------------------------

/// Logs what the pointer delivers to its object, with the pointer's world position.
struct Probe : BehaviourOf<Probe> {
  void press() override { say("press"); }
  void drag() override { say("drag"); }
  void release() override { say("release"); }
  // Logs the two edges of the back key: the press as the engine reports it, and the release worked
  // out by comparing this update with the previous one.
  void update() override {
    if (engine().backPressed()) engine().log("back pressed");
    if (wasBack_ && !engine().backHeld()) engine().log("back let go");
    // Stored after the comparison above; stored earlier, the old and new values would be equal and
    // the release would go unnoticed.
    wasBack_ = engine().backHeld();
  }
  // Prints three decimals so the expected lines can be written exactly. The casts are explicit
  // because the floats are passed through varargs as doubles.
  void say(const char* what) {
    const Vec3 p = engine().pointerWorld();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %.3f %.3f", what, static_cast<double>(p.x), static_cast<double>(p.y));
    engine().log(buf);
  }
  // Starts false, so the first update cannot report a release without a press.
  bool wasBack_ = false;
};

// Only "from" has a collider and a Probe, so it is the one object that logs. "to target" needs
// quotes in a script because of its space, and "hidden" is inactive, which lets a test use an
// inactive object as a destination.
const char* kProbeScene = R"({
  "objects": [
    { "name": "from", "pos": [-1, 2], "collider": { "size": [1, 1] }, "behaviours": [ { "type": "Probe" } ] },
    { "name": "to target", "pos": [2, -1] },
    { "name": "hidden", "active": false, "pos": [3, 3] }
  ]
})";

class Runner : public ::testing::Test {
 protected:
  // Probe is registered while the harness is built, before the load, because the scene refers to
  // that behaviour by its type name.
  Runner() : h([](BehaviourRegistry& r) { r.add<Probe>("Probe"); }) { h.loadJson(kProbeScene); }

  /// Runs the whole script; returns the DUMP lines it printed.
  std::vector<std::string> run(const std::string& text) {
    std::vector<std::string> dumps;
    // The script text is parsed here, so a faulty script throws before any frame runs. The
    // callback collects dumps by reference, and both live until this function returns.
    ScriptRunner r(h.engine(), parseScript(text, "t.txt"), Headless::kFrame,
                   [&](const std::string& l) { dumps.push_back(l); });
    // Each call advances the script by a frame, and false means there is nothing left to run.
    while (r.stepFrame()) {
    }
    EXPECT_TRUE(r.finished());
    return dumps;
  }
  Headless h;
};

// At 60 frames a second 0.05 s is three frames. The path from (-1, 2) to (2, -1) is (3, -3), so
// every travel frame moves by (1, -1).
TEST_F(Runner, DragPressesMovesOncePerFrameAndReleasesAtTheTarget) {
  run("drag from \"to target\" 0.05");
  // Press frame, three frames of travel, release frame: one step per frame.
  EXPECT_EQ(h.log(1), (std::vector<std::string>{
                          "[0.000] press -1.000 2.000",
                          "[0.017] drag 0.000 1.000",
                          "[0.033] drag 1.000 0.000",
                          "[0.050] drag 2.000 -1.000",
                          "[0.067] release 2.000 -1.000",
                      }));
  // Frames are counted from zero time: the release is stamped 4/60 = 0.067 s, and the counter
  // reads 5 once that frame is done.
  EXPECT_EQ(h.engine().frame(), 5u);
  EXPECT_FALSE(h.engine().input().pointerDown);
}

// The destination is an inactive object, so the name lookup must find those as well. During the
// hold the pointer rests there and the pressed object keeps getting drag calls.
TEST_F(Runner, HoldStaysAtTheTargetBeforeReleasing) {
  run("hold from hidden 0.1");
  const auto lines = h.log(1);
  // 1 press + 30 travel (the default 0.5 s) + 6 held + 1 release.
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[30], "[0.500] drag 3.000 3.000");
  EXPECT_EQ(lines[36], "[0.600] drag 3.000 3.000");
  EXPECT_EQ(lines[37], "[0.617] release 3.000 3.000");
}

TEST_F(Runner, TapReleasesInTheNextFrameAndRawPointerCommandsTakeOneFrameEach) {
  // The raw move goes to the centre of "from" but logs no drag: the object under the press gets
  // the later pointer calls, and that press hit nothing.
  run("tap from\nwait 0.1\npress 0 0\nmove -1 2\nrelease");
  EXPECT_EQ(h.log(1), (std::vector<std::string>{"[0.000] press -1.000 2.000", "[0.017] release -1.000 2.000"}));
  // tap 2 + wait 6 + press, move, release 1 each; the press at (0, 0) hits nothing.
  EXPECT_EQ(h.engine().frame(), 11u);
}

// The key is down for frames 0 to 2, and frame 3 at 0.050 s is the first to see it up. The wait
// supplies that frame; without it the script would end before the Probe could log the release. The
// press is logged once although the key stays down for three frames.
TEST_F(Runner, BackHoldsTheKeyForItsFrames) {
  run("back 0.05\nwait 0.05");
  EXPECT_EQ(h.log(1), (std::vector<std::string>{"[0.000] back pressed", "[0.050] back let go"}));
  EXPECT_FALSE(h.engine().input().backDown);
}

TEST_F(Runner, WaitAndDumpRunInGameTime) {
  // Neither dump nor wait 0 uses up a frame, so the first two dumps share time 0 and the whole
  // script takes 0.5 * 60 = 30 frames.
  const auto dumps = run("dump\nwait 0\ndump\nwait 0.5\ndump");
  ASSERT_EQ(dumps.size(), 3u);
  // The comma after the number is part of the prefix, so 0.05 would not pass for 0.0.
  EXPECT_EQ(dumps[0].rfind("DUMP {\"t\":0.0,", 0), 0u) << dumps[0];
  EXPECT_EQ(dumps[1].rfind("DUMP {\"t\":0.0,", 0), 0u) << dumps[1];
  EXPECT_EQ(dumps[2].rfind("DUMP {\"t\":0.5,", 0), 0u) << dumps[2];
  EXPECT_EQ(h.engine().frame(), 30u);
}

// Names are looked up when their command starts, not at parse time, so the commands before the bad
// one still run.
TEST_F(Runner, AMissingObjectStopsTheScriptWithItsLine) {
  // The dump callback can be left empty because this script has no dump command.
  ScriptRunner r(h.engine(), parseScript("wait 0.1\n\ndrag from nobody\n", "t.txt"), Headless::kFrame, {});
  try {
    while (r.stepFrame()) {
    }
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "script t.txt:3: no object named \"nobody\"");
  }
  EXPECT_EQ(h.engine().frame(), 6u);  // the wait ran; the drag never pressed
  EXPECT_FALSE(h.engine().input().pointerDown);
}

// --- DUMP ----------------------------------------------------------------------------

struct FakeState : StateBinding {
  // Each value is already JSON text, which is why the string carries its own quotes. The keys are
  // deliberately not sorted, so a dump that reordered them would fail.
  std::vector<std::pair<std::string, std::string>> fieldsAsJson() const override {
    return {{"Sceconds", "2"}, {"check", "true"}, {"Scene_name", "\"Scene1\""}, {"unset", "null"}};
  }
  // Required by the interface; dumping only reads fields, so nothing is stored.
  std::string set(const std::string&, const std::string&) override { return {}; }
};

TEST(Dump, ExactKeysOrderAndRounding) {
  Headless h;
  // The scene below names this sprite, so it is added before the load.
  h.assets().addSprite("dot", 1, 1);
  h.loadJson(R"({
    "objects": [
      { "name": "plain" },
      { "name": "A b", "pos": [1.234567, -0.00001, 0.5], "rot": [0, 0, 33.333333], "scale": [2, 2],
        "sprite": { "sprite": "dot", "order": 3, "visible": false }, "collider": { "enabled": false },
        "text": { "text": "hi \"you\"" } },
      { "name": "off", "active": false, "collider": { "size": [1, 1] },
        "children": [ { "name": "kid", "pos": [1, 1], "scale": [0.5, 0.5] } ] }
    ]
  })",
            "Tiny");
  // Three frames of 1/60 s give the 0.05 in the dump.
  h.frame(3);
  // Numbers are rounded to four decimals, and -0.00001 must come out as 0.0, not -0.0. The touch
  // key appears only with a collider and shows whether that collider is enabled, even on an
  // inactive object such as "off". "kid" follows its parent in one flat list and counts as
  // inactive because the parent is.
  EXPECT_EQ(dumpLine(h.engine()),
            "DUMP {\"t\":0.05,\"scene\":\"Tiny\",\"state\":{},\"objects\":["
            "{\"name\":\"plain\",\"active\":true,\"pos\":[0.0,0.0,0.0],\"rot\":0.0,\"scale\":[1.0,1.0,1.0]},"
            "{\"name\":\"A b\",\"active\":true,\"pos\":[1.2346,0.0,0.5],\"rot\":33.3333,\"scale\":[2.0,2.0,1.0],"
            "\"sprite\":\"dot\",\"visible\":false,\"order\":3,\"touch\":false,\"text\":\"hi \\\"you\\\"\"},"
            "{\"name\":\"off\",\"active\":false,\"pos\":[0.0,0.0,0.0],\"rot\":0.0,\"scale\":[1.0,1.0,1.0],"
            "\"touch\":true},"
            "{\"name\":\"kid\",\"active\":false,\"pos\":[1.0,1.0,0.0],\"rot\":0.0,\"scale\":[0.5,0.5,1.0]}]}");
}

TEST(Dump, StateFieldsKeepTheirOrderAndJsonTypes) {
  Headless h;
  h.loadJson(R"({ "objects": [] })", "Empty");
  FakeState state;
  h.engine().setStateBinding(&state);
  // The values appear with their own types: a bare 2, a bare true, a quoted string and null. An
  // empty scene still prints its objects key, as an empty list.
  EXPECT_EQ(dumpLine(h.engine()),
            "DUMP {\"t\":0.0,\"scene\":\"Empty\",\"state\":{\"Sceconds\":2,\"check\":true,\"Scene_name\":\"Scene1\","
            "\"unset\":null},\"objects\":[]}");
}

// By default nlohmann::json throws when it serialises a string that is not valid UTF-8, so the
// dump has to replace bad bytes itself.
TEST(Dump, TextThatIsNotUtf8PrintsInsteadOfAborting) {
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "t", "text": { "text": "ok" } } ] })", "T");
  // The byte 0xFF cannot occur in UTF-8. It is set on the loaded object, since the scene's JSON
  // text has to be valid.
  h.obj("t").get<TextMesh>().setText("bad \xff byte");
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character; the text on both sides of it
  // survives.
  EXPECT_NE(dumpLine(h.engine()).find("\"text\":\"bad \xEF\xBF\xBD byte\""), std::string::npos);
}

// --- command line --------------------------------------------------------------------------

TEST(Options, ParsesEveryOption) {
  // Covers both spellings, with the value as the next argument and joined by =, as well as an
  // option that takes two values.
  const Options o = parseOptions(std::vector<std::string>{
      "--headless", "--scene", "MiniGame", "--set", "Sceconds=2", "--set=Scene_name=a=b", "--script", "s.txt",
      "--seconds", "1.5", "--fps", "30", "--seed", "7", "--ads", "skip", "--data-dir", "/tmp/d", "--trace",
      "sound,particles", "--setting", "adGameId=123", "--assets", "/a", "--screenshot", "2.5", "shot.png",
      "--fullscreen"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "MiniGame");
  // A pair is split at its first =, so Scene_name=a=b gives the value a=b. Repeated options add up
  // in the order given.
  EXPECT_EQ(o.set, (std::vector<std::pair<std::string, std::string>>{{"Sceconds", "2"}, {"Scene_name", "a=b"}}));
  EXPECT_EQ(o.script, fs::path("s.txt"));
  EXPECT_EQ(o.seconds, 1.5);
  EXPECT_EQ(o.fps, 30);
  // The frame time is derived from --fps, here 1/30 s.
  EXPECT_FLOAT_EQ(o.frameTime(), 1.0f / 30.0f);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.ads, AdMode::Skip);
  EXPECT_EQ(o.dataDir, fs::path("/tmp/d"));
  EXPECT_EQ(o.trace, (std::vector<std::string>{"sound", "particles"}));
  EXPECT_EQ(o.settings, (std::vector<std::pair<std::string, std::string>>{{"adGameId", "123"}}));
  EXPECT_EQ(o.assets, fs::path("/a"));
  ASSERT_EQ(o.screenshots.size(), 1u);
  EXPECT_EQ(o.screenshots[0].time, 2.5);
  EXPECT_EQ(o.screenshots[0].file, fs::path("shot.png"));
  EXPECT_TRUE(o.fullscreen);

  // An empty command line shows the defaults.
  const Options d = parseOptions(std::vector<std::string>{});
  EXPECT_FALSE(d.headless);
  EXPECT_EQ(d.fps, 60);
  EXPECT_EQ(d.ads, AdMode::Ready);
  EXPECT_FALSE(d.seconds);
}

// The cases cover missing values, numbers out of range or unreadable, unknown names, pairs without
// a key or without an =, a value given to a plain flag, and a stray word.
TEST(Options, RejectsWhatCannotRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"--fps", "0"},        {"--fps", "sixty"},     {"--seconds", "-1"},          {"--seconds"},
      {"--ads", "maybe"},    {"--trace", "sound,x"}, {"--set", "Sceconds"},        {"--set", "=2"},
      {"--setting", "nope=1"}, {"--setting", "storeHost=javascript:alert(1)"}, {"--screenshot", "1"},
      {"--bogus"},           {"stray"},              {"--headless=yes"},           {"--seed", "-3"},
  };
  for (const auto& args : cases) {
    // Names the option and its first value in a failure; args[0] exists because no case is empty.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_THROW(parseOptions(args), UsageError);
  }
}

// The installed man page keeps up with the command line: every option of the usage text is in it.
TEST(Options, TheManPageDescribesEveryOption) {
  std::ifstream in(fs::path(SNACK_SOURCE_DIR) / "data/snackcart.6");
  ASSERT_TRUE(in) << "data/snackcart.6";
  const std::string man((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string text = usage();
  const std::regex option("--[a-z-]+");
  int seen = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    std::string roff;
    for (char c : it->str()) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(roff), std::string::npos) << it->str() << " is not in data/snackcart.6";
    ++seen;
  }
  EXPECT_GT(seen, 15);
}

TEST(Options, DefaultDataDirFollowsXdg) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied before the first setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(defaultDataDir(), fs::path("/xdg/data/snackcart"));
  // The XDG rules require an absolute path, so a relative one is ignored and the folder under HOME
  // is used. That half is skipped when HOME is unset or empty.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  if (const char* home = std::getenv("HOME"); home && *home) {
    EXPECT_EQ(defaultDataDir(), fs::path(home) / ".local/share/snackcart");
  }
  // Here the old pointer is only tested for null, to tell a variable that was unset from one that
  // was empty, and the environment is put back for later tests.
  if (oldXdg)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// --- --stats ----------------------------------------------------------------------------

TEST(RunStats, NamesTheSlowFramesAfterTheFirst) {
  RunStats stats;
  stats.add(0.900, 0.0, "Loading1");  // the first frame opens the game: never counted slow
  // These fast frames fix the median at 4 ms. With the first frame and the seven below they make 1
  // + 96 + 7 = 104.
  for (int i = 0; i < 96; ++i) stats.add(0.004, i / 60.0, "MainMenu");
  // Listed out of order of duration, so the report has to sort them. Six exceed 16.7 ms but five
  // are named, which leaves out the 17 ms frame; the empty scene name is printed as (no scene).
  const struct {
    double seconds, at;
    const char* scene;
  } slow[] = {{0.018, 2.5, "Scene1"}, {0.0167, 3, "Scene1"}, {0.031, 4.25, "Scene2"}, {0.020, 5, "Scene2"},
              {0.017, 6, "Scene3"},   {0.025, 7, "Scene3"},  {0.019, 8, ""}};
  for (const auto& f : slow) stats.add(f.seconds, f.at, f.scene);
  const std::string r = stats.report();
  // Takes what follows the first line break. Without one, npos + 1 wraps to 0 and the whole report
  // is compared, so the failure shows it.
  const std::string second = r.substr(r.find('\n') + 1);
  // 16.7 ms exactly still makes a 60 Hz picture; the five slowest, slowest first.
  EXPECT_EQ(second,
            "stats: 6 slow frames (over 16.7 ms) after the first; slowest: 31.0 ms at 4.25 s in Scene2, "
            "25.0 ms at 7.00 s in Scene3, 20.0 ms at 5.00 s in Scene2, 19.0 ms at 8.00 s in (no scene), "
            "18.0 ms at 2.50 s in Scene1");
  // Among 104 sorted times, the 99th percentile is the second largest, 31 ms, below the 900 ms
  // opening frame. The prefix stops before the memory figure, which varies from run to run.
  EXPECT_EQ(r.rfind("stats: frames 104, frame ms p50 4.00 p99 31.00 max 900.00, peak memory ", 0), 0u) << r;
}

// With no samples there is nothing to index for a percentile, so the figures print as zero and the
// list of slowest frames is left out.
TEST(RunStats, NoFramesNoSlowOnes) {
  const std::string r = RunStats{}.report();
  EXPECT_NE(r.find("stats: frames 0, frame ms p50 0.00 p99 0.00 max 0.00"), std::string::npos) << r;
  EXPECT_NE(r.find("\nstats: 0 slow frames (over 16.7 ms) after the first"), std::string::npos) << r;
  EXPECT_EQ(r.find("slowest"), std::string::npos) << r;
}

// --- the real binary ---------------------------------------------------------------------

using test::GameRun;

class Binary : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) { return scratch_.write(name, text); }
  /// Runs the game with `args` (and `env` changes); never reads the user's data folder.
  GameRun run(const std::vector<std::string>& args, const test::GameEnv& env = {}) {
    return test::runGame(args, dir, env);
  }
  /// An assets folder whose build order is the demo scene alone (it is not in the game's):
  /// the game's own sprites and sounds, and a copy of assets/scenes/Demo.json.
  std::string demoAssets() {
    const fs::path a = dir / "demo-assets";
    if (!fs::exists(a)) {
      const fs::path src = fs::path(SNACK_SOURCE_DIR) / "assets";
      fs::create_directories(a / "scenes");
      fs::create_directory_symlink(src / "sprites", a / "sprites");
      fs::create_directory_symlink(src / "sounds", a / "sounds");
      fs::create_directory_symlink(src / "texts", a / "texts");
      fs::copy_file(src / "scenes" / "Demo.json", a / "scenes" / "Demo.json");
      write("demo-assets/scenes/build.json", R"({ "scenes": ["Demo"] })");
    }
    return a.string();
  }

 private:
  // Declared before dir, which is initialised from it; members are initialised in declaration
  // order.
  test::ScratchDir scratch_{"snack_runner"};

 protected:
  const fs::path dir = scratch_.path();
};

TEST_F(Binary, ScriptAgainstTheDemoScene) {
  const fs::path s = write("demo.txt",
                           "wait 0.1\n"
                           "dump\n"
                           "tap Bun      # nothing there takes a tap\n"
                           "drag Bun Cart 0.25\n"
                           "dump\n");
  const GameRun r = run(
      {"--headless", "--assets", demoAssets(), "--scene", "Demo", "--script", s.string(), "--set", "Sceconds=2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = r.lines();
  // One load line and two dumps: the tap and the drag print nothing.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "[0.000] # load Demo");
  EXPECT_EQ(lines[1].rfind("DUMP {\"t\":0.1,\"scene\":\"Demo\",", 0), 0u) << lines[1];
  // The closing brace right after order shows there is no touch key, so Bun has no collider here.
  // The script can still tap and drag it, because commands aim at an object's position.
  EXPECT_NE(lines[1].find("{\"name\":\"Bun\",\"active\":true,\"pos\":[0.0,-0.15,0.0],\"rot\":0.0,"
                          "\"scale\":[1.0,1.0,1.0],\"sprite\":\"demo_bun\",\"visible\":true,\"order\":2}"),
            std::string::npos)
      << lines[1];

  // Skips the five characters of "DUMP " to reach the JSON. The 25 frames give 25/60 = 0.41667 s,
  // printed as 0.417.
  const auto last = nlohmann::json::parse(lines[2].substr(5));
  // 6 frames of wait, 2 of tap, 1 + 15 + 1 of drag.
  EXPECT_DOUBLE_EQ(last["t"].get<double>(), 0.417);
  // The value given with --set arrives in the state as a number, not as text.
  EXPECT_EQ(last["state"]["Sceconds"], 2);
  std::vector<std::string> names;
  for (const auto& o : last["objects"]) names.push_back(o["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Background", "Title", "Cart", "Bun"}));
  EXPECT_EQ(last["objects"][1]["text"], "Snack Cart");
}

// The grown-ups' gate as a launch shows it: its question and where each digit sits.
TEST_F(Binary, EveryLaunchAsksItsOwnGateQuestionUnlessTheSeedIsGiven) {
  const fs::path s = write("gate.txt", "wait 0.5\ntap privicy\nwait 0.1\ndump\n");
  const auto gateOf = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--scene", "MainMenu", "--script", s.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const GameRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string seen;
    for (const std::string& line : r.lines())
      if (line.rfind("DUMP ", 0) == 0) {
        const nlohmann::json dump = nlohmann::json::parse(line.substr(5));
        for (const auto& o : dump["objects"]) {
          const std::string name = o["name"];
          if (name == "GateQuestion") seen += o["text"].get<std::string>() + " ";
          if (name.rfind("GateKey", 0) == 0) seen += name.substr(7) + "@" + o["pos"].dump() + " ";
        }
      }
    EXPECT_NE(seen.find("What is "), std::string::npos) << r.out;
    return seen;
  };
  EXPECT_NE(gateOf({}), gateOf({}));
  EXPECT_EQ(gateOf({"--seed", "4"}), gateOf({"--seed", "4"}));
}

TEST_F(Binary, SecondsAfterTheScriptAndAnotherFrameRate) {
  // At 10 frames a second a frame lasts 0.1 s, so this wait takes three frames and the dump still
  // reads 0.3.
  const fs::path s = write("s.txt", "wait 0.3\ndump\n");
  const GameRun r = run({"--headless", "--assets", demoAssets(), "--scene", "Demo", "--fps", "10", "--script",
                          s.string(), "--seconds", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[1].rfind("DUMP {\"t\":0.3,", 0), 0u) << lines[1];
}

// The name is checked before anything is loaded, so standard output stays empty, and the message
// lists the scenes that can be chosen.
TEST_F(Binary, UnknownSceneIsAUsageError) {
  const GameRun r = run({"--headless", "--scene", "Nowhere", "--seconds", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("--scene: no scene named \"Nowhere\" (scenes: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("MainMenu"), std::string::npos) << r.err;
}

// The script starts with a valid wait, yet not even a load line is printed: the whole file is
// parsed before the game starts.
TEST_F(Binary, ScriptErrorStopsBeforeAnythingRuns) {
  const fs::path s = write("bad.txt", "wait 1\n# ok so far\njump 2\n");
  const GameRun r = run({"--headless", "--script", s.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("script " + s.string() + ":3: unknown command \"jump\"", 0), 0u) << r.err;
}

TEST_F(Binary, MissingObjectInAScriptIsStatusTwoWithItsLine) {
  const fs::path s = write("s.txt", "wait 0.05\ntap \"no such thing\"\n");
  const GameRun r = run({"--headless", "--assets", demoAssets(), "--scene", "Demo", "--script", s.string()});
  EXPECT_EQ(r.status, 2);
  // The load line shows that the game had started, in contrast to a parse error: a missing name
  // comes to light when its command is reached.
  EXPECT_EQ(r.lines(), std::vector<std::string>{"[0.000] # load Demo"});
  EXPECT_EQ(r.err, "script " + s.string() + ":2: no object named \"no such thing\"\n");
}

TEST_F(Binary, BadCommandLinesPrintUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--fps", "0"}, {"--ads", "maybe"}, {"--what"}, {"--set", "Sceconds=x"}, {"--set", "nofield=1"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    // With zero seconds to run, an option that was wrongly accepted would end the run at once
    // instead of leaving the test waiting.
    std::vector<std::string> a = {"--headless", "--seconds", "0"};
    a.insert(a.end(), args.begin(), args.end());
    const GameRun r = run(a);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
  // A malformed option also prints the usage text, while an unknown state field gives just its one
  // line, as the exact comparison below shows.
  const GameRun u = run({"--fps", "0"});
  EXPECT_NE(u.err.find("usage: snackcart"), std::string::npos) << u.err;
  const GameRun f = run({"--headless", "--set", "nofield=1"});
  EXPECT_EQ(f.err, "--set: unknown game-state field nofield\n");
}

/// SDL's dummy video driver behind a display's name: the window's own loop, no screen.
const test::GameEnv kWindow{.unset = {"WAYLAND_DISPLAY"}, .set = {{"DISPLAY", ":snack-test"}}};

TEST_F(Binary, BrokenSceneFileStopsTheGameWithItsName) {
  write("assets/scenes/build.json", R"({ "scenes": ["Broken"] })");
  write("assets/scenes/Broken.json", R"({ "objects": [ { "name": "x", "sprite": { "sprite": "nope" } } ] })");
  // The first scene is checked before the window opens as well.
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    const std::vector<std::string> args = {"--assets", (dir / "assets").string(), "--seconds", "1"};
    std::vector<std::string> headless = args;
    headless.insert(headless.begin(), "--headless");
    const GameRun r = window ? run(args, kWindow) : run(headless);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Broken.json: /objects/0/sprite/sprite: unknown sprite"), std::string::npos) << r.err;
  }
}

TEST_F(Binary, ABrokenLaterSceneStopsAHeadlessStartButTheWindowPlaysOnAndNamesIt) {
  const std::string assets = demoAssets();
  write("demo-assets/scenes/build.json", R"({ "scenes": ["Demo", "Later"] })");
  const fs::path later = write("demo-assets/scenes/Later.json", R"({ "objects": [ { "name": "x", "pos": [1, "a"] } ] })");
  const std::string problem = later.string() + ": /objects/0/pos: expected [x, y] or [x, y, z] of numbers";
  const GameRun headless = run({"--headless", "--assets", assets, "--seconds", "0.1"});
  EXPECT_EQ(headless.status, 1);
  EXPECT_EQ(headless.out, "");
  EXPECT_NE(headless.err.find(problem), std::string::npos) << headless.err;
  // The window starts on the first scene and checks the rest beside it: one error line, and
  // the scene it is in goes on (a request to open the broken one is an error line too).
  const GameRun window = run({"--assets", assets, "--seconds", "0.1"}, kWindow);
  EXPECT_EQ(window.status, 0) << window.err;
  const auto lines = window.lines();
  ASSERT_EQ(lines.size(), 2u) << window.out;
  EXPECT_EQ(lines[0], "[0.000] # load Demo");
  EXPECT_NE(lines[1].find("] error: " + problem), std::string::npos) << lines[1];
}

TEST_F(Binary, NoDisplayRunsHeadlessAndSaysSo) {
  // --headless is not given. Removing both the X11 and the Wayland variable leaves no display to
  // open, and the run must still succeed.
  const GameRun r = run({"--assets", demoAssets(), "--scene", "Demo", "--seconds", "0.1"},
                        {.unset = {"DISPLAY", "WAYLAND_DISPLAY"}, .set = {}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "no display found: running headless\n");
  EXPECT_EQ(r.lines(), std::vector<std::string>{"[0.000] # load Demo"});
}

TEST_F(Binary, AScriptInTheWindowEndsAfterTheScriptAsHeadlessDoes) {
  // SDL's dummy video driver behind a display's name: the window's own loop, no screen.
  const fs::path s = write("s.txt", "wait 0.3\ndump\n");
  const GameRun r = run({"--assets", demoAssets(), "--scene", "Demo", "--script", s.string()},
                        {.unset = {"WAYLAND_DISPLAY"}, .set = {{"DISPLAY", ":snack-test"}}});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[1].rfind("DUMP {\"t\":0.3,", 0), 0u) << lines[1];
}

// The window speaks the locale's language; a C locale and any headless run speak English.
TEST_F(Binary, TheWindowSpeaksTheLocalesLanguageAndAHeadlessRunOrACLocaleEnglish) {
  const fs::path s = write("s.txt", "wait 0.1\ndump\n");
  struct Case {
    bool window;
    std::vector<std::pair<std::string, std::string>> env;
    const char* question;  // the exit dialog's, waiting beside the menu
  };
  const std::vector<Case> cases = {
      {true, {{"LANG", "de_DE.UTF-8"}}, "Das Spiel verlassen?"},
      {true, {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt_BR:fr"}}, "Sair do jogo?"},
      {true, {{"LANG", "C"}, {"LANGUAGE", "de"}}, "Leave the game?"},
      {true, {{"LANG", "ja_JP.UTF-8"}}, "Leave the game?"},
      {false, {{"LANG", "de_DE.UTF-8"}}, "Leave the game?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.env) + (c.window ? " window" : " headless"));
    // Only the case's own locale: the rest of the machine's is taken away (unset goes after set).
    test::GameEnv env{.unset = {"WAYLAND_DISPLAY"}, .set = c.env};
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"})
      if (std::none_of(c.env.begin(), c.env.end(), [&](const auto& v) { return v.first == name; }))
        env.unset.emplace_back(name);
    if (c.window) env.set.emplace_back("DISPLAY", ":snack-test");
    std::vector<std::string> args = {"--scene", "MainMenu", "--script", s.string()};
    if (!c.window) args.insert(args.begin(), "--headless");
    const GameRun r = run(args, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("\"text\":\"") + c.question + "\""), std::string::npos) << r.out.substr(0, 300);
  }
}

TEST_F(Binary, HelpGoesToStdout) {
  const GameRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  // Compares with usage() called in this process, so the expected text needs no second copy here.
  EXPECT_EQ(r.out, usage());
}

}  // namespace
}  // namespace snack
