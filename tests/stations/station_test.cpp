// Each station describes itself: its scene holds what its code looks up, a missing object is
// one warning at load, a clash between two stations stops the game at start, and the loading
// screen opens each station's scene the way its unit says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registry.hpp"
#include "app/script.hpp"
#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"
#include "shell/shell.hpp"
#include "shell/play_order.hpp"
#include "stations/stations.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;
using nlohmann::json;

// Each call parses the file afresh, so a test can edit its copy without touching another's. A name
// with no file behind it makes the parse throw, which fails the test at once.
json shippedScene(const std::string& scene) {
  std::ifstream in(SNACK_SOURCE_DIR "/assets/scenes/" + scene + ".json");
  return json::parse(in);
}

/// The object of that name anywhere in `objects` (children included), or nullptr.
json* objectNamed(json& objects, const std::string& name) {
  // The search goes depth first: an object, then all that lies under it, then its next sibling.
  // The pointer leads into the caller's document and holds until an array on the way to it
  // changes.
  for (json& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (json* c = objectNamed(o["children"], name)) return c;
  }
  return nullptr;
}

// ASSERT_NE returns from this helper alone, so the caller goes on with the scene untouched but the
// test already marked as failed.
void removeObject(json& scene, const std::string& name) {
  ASSERT_NE(objectNamed(scene["objects"], name), nullptr) << name;
  auto& objects = scene["objects"];
  // The erase works on the top-level array and takes every entry of that name, together with the
  // children inside it.
  objects.erase(std::remove_if(objects.begin(), objects.end(), [&](const json& o) { return o.value("name", "") == name; }),
                objects.end());
}

// The result refers into `units`. A caller that passes a temporary table has to copy the row in
// the same statement, as the tests do with `const Station s`.
const Station& unitOf(const std::vector<Station>& units, const std::string& scene) {
  for (const Station& s : units)
    if (s.scene == scene) return s;
  // Throwing keeps a mistyped scene name in a test from ending as a reference to nothing.
  throw std::logic_error("no station for " + scene);
}

std::vector<std::string> warnings(const Headless& h) { return h.texts(LogSink::Kind::Warning); }

/// The scene without its idle hint: the hint names its items in scene data, so a scene that
/// lacks one of them does not load at all, and the check at load is what a test looks at.
void removeIdleHint(json& scene) {
  // Goes through the top-level objects and takes out the one behaviour type, leaving an object's
  // other behaviours in their order.
  for (json& o : scene["objects"]) {
    if (!o.contains("behaviours")) continue;
    auto& list = o["behaviours"];
    list.erase(std::remove_if(list.begin(), list.end(), [](const json& b) { return b.value("type", "") == "IdleHint"; }),
               list.end());
  }
}

// --- the shipped scenes ----------------------------------------------------------------------

TEST(StationUnits, EveryNameAStationsCodeLooksUpIsInItsShippedScene) {
  for (const Station& s : stationUnits()) {
    SCOPED_TRACE(s.scene);
    Headless h;
    // Installed before the load, because the check does its work while a scene loads.
    installSceneChecks(h.engine());
    h.loadScene(s.scene);
    for (const std::string& name : s.looksUp) EXPECT_NE(h.engine().tryFindAny(name), nullptr) << name;
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the warnings themselves.
    EXPECT_EQ(warnings(h), std::vector<std::string>{});
    // Every station's controller leads on, so next's objects are always among them.
    for (const char* name : SceneNavigation::kNextLooksUp)
      EXPECT_NE(std::find(s.looksUp.begin(), s.looksUp.end(), name), s.looksUp.end()) << name;
  }
}

/// The shipped scene of `scene` with only the objects its station's code looks up, its
/// controller and what the scene's own tween groups move: if the code needs anything else,
/// playing the station here logs an error.
std::string onlyWhatTheCodeNeeds(const Station& s, const std::set<std::string>& alsoKeep = {}) {
  json scene = shippedScene(s.scene);
  // The overlays every scene shares (pause menu, grown-ups' gate) are not the station's.
  scene.erase("parts");
  std::set<std::string> keep(s.looksUp.begin(), s.looksUp.end());
  keep.insert(alsoKeep.begin(), alsoKeep.end());
  keep.insert("Controller");
  if (scene.contains("groups"))
    for (const auto& [id, tweens] : scene["groups"].items())
      for (const auto& t : tweens) keep.insert(t.at("target").get<std::string>());
  // An object stays with all it carries when it or anything under it is needed: a needed
  // child cannot be had without its parent.
  std::function<bool(const json&)> needed = [&](const json& o) {
    if (keep.count(o.value("name", ""))) return true;
    if (o.contains("children"))
      for (const json& c : o["children"])
        if (needed(c)) return true;
    return false;
  };
  auto& objects = scene["objects"];
  const std::size_t before = objects.size();
  objects.erase(std::remove_if(objects.begin(), objects.end(), [&](const json& o) { return !needed(o); }),
                objects.end());
  EXPECT_LT(objects.size(), before) << "the scene has nothing to leave out";
  return scene.dump();
}

// Plays the whole station by pointer: four ingredients into the bowl, the blender held until the
// mix is over, then on to the loading screen. A name the code uses but its unit does not declare
// shows up as a logged error.
TEST(StationUnits, StationOnePlaysThroughOnASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const Station s = unitOf(stationUnits(), "Scene1");
  Headless h;
  // The first scene of the list is the one that opens. The loading screen can be empty because the
  // test just looks at whether it was loaded.
  h.loadJsonScenes({{"Scene1", onlyWhatTheCodeNeeds(s)}, {"Loading1", "{}"}});
  h.frame();
  // Every container within reach at a place of its own, as if its group had run.
  const std::pair<const char*, Vec3> places[] = {{"water_hand", {3.0f, 1.5f, 0}}, {"flour_hand", {1.0f, 3.3f, 0}},
                                                 {"suji_hand", {3.0f, 3.3f, 0}}, {"salt_hand", {1.0f, 1.5f, 0}}};
  // A drag presses where the item is at that moment, and an item moves with the hand above it.
  // Four separate places keep one press from landing on two items.
  for (auto& [hand, at] : places) h.obj(hand).setPosition(at);
  for (const char* item : {"water1", "flour", "suji", "salt"}) {
    h.drag(item, "bowl");
    h.seconds(0.2);
  }
  h.seconds(5.5);  // the jug's two looks change at 0.3 s and 3.5 s; the blender comes in
  h.press("blender");
  h.move(Vec3{0.5f, -0.8f, 0});
  // The pointer stays down while `until` steps the game, so the blender is held for as long as the
  // mix takes, up to 15 s.
  ASSERT_TRUE(h.until([&] { return h.has("group 50"); }, 15));
  h.release();
  h.seconds(2);
  // Calling the button's action directly makes the step independent of where NEXT stands and
  // whether a press would reach it.
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  // The list holds the opening load too, so equality also shows that the station moved on exactly
  // once.
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene1", "Loading1"}));
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// Rolls the dough, then draws the tool along three lines. It differs from the other played
// stations in that errors are expected here, and pinned to one cause.
TEST(StationUnits, StationTwoPlaysThroughOnASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const Station s = unitOf(stationUnits(), "Scene2");
  Headless h;
  h.loadJsonScenes({{"Scene2", onlyWhatTheCodeNeeds(s)}, {"Loading1", "{}"}});
  h.frame();
  h.press("rolling");
  // The roller is held over the dough for the 5 s that follow, and let go after that.
  h.move(h.pos("dough1"));
  h.seconds(5);
  h.release();
  // The next step drags the tool, so it waits for the tool to carry a Drag. `until` asks before
  // its first frame and costs nothing when the Drag is already there.
  ASSERT_TRUE(h.until([&] { return h.obj("dough_tool").tryGet<Drag>() != nullptr; }, 15));
  for (const char* line : {"line1", "line2", "line3"}) {
    h.seconds(1.5);
    // The slower stroke of 0.6 s gives the tool many positions between its start and the line
    // instead of one jump.
    h.drag("dough_tool", line, 0.6);
    // Waits for the tool to be draggable again before the next line, and names the line at which
    // it was not.
    ASSERT_TRUE(h.until([&] { return h.obj("dough_tool").tryGet<Drag>() != nullptr; }, 5)) << line;
  }
  h.seconds(4);
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene2", "Loading1"}));
  // The only errors are the griddle routine's, which finds no discs in this station.
  const auto errors = h.errors();
  // Without this the loop below would pass on an empty list and hide a change in what the station
  // logs.
  EXPECT_FALSE(errors.empty());
  for (const std::string& e : errors) EXPECT_NE(e.find("\"do2\""), std::string::npos) << e;
}

// Four bowls go into the mixing bowl, then the blender is worked in two holds with a release
// between them.
TEST(StationUnits, StationFourPlaysThroughOnASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const Station s = unitOf(stationUnits(), "Scene4");
  Headless h;
  h.loadJsonScenes({{"Scene4", onlyWhatTheCodeNeeds(s)}, {"Loading1", "{}"}});
  h.frame();
  for (const char* bowl : {"tomato bowl", "chany bowl", "zera bowl", "masla bowl"}) {
    h.drag(bowl, "bowl");
    h.seconds(0.2);
  }
  h.seconds(5);
  h.press("Blender");
  // The target is taken from where the blender is after the press, half a unit to its right, and
  // not from a fixed point.
  h.move(h.pos("Blender") + Vec3{0.5f, 0, 0});
  h.seconds(1);
  // Letting go after one second and pressing again checks that an interrupted mix can still be
  // brought to its end.
  h.release();
  h.press("Blender");
  h.move(h.pos("Blender") + Vec3{0.5f, 0, 0});
  ASSERT_TRUE(h.until([&] { return h.has("group 50"); }, 15));
  h.release();
  h.seconds(2);
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene4", "Loading1"}));
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// Eight items go into the blender one at a time, then it is switched off and the station leads on.
TEST(StationUnits, StationFivePlaysThroughOnASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const Station s = unitOf(stationUnits(), "Scene5");
  Headless h;
  h.loadJsonScenes({{"Scene5", onlyWhatTheCodeNeeds(s)}, {"Loading1", "{}"}});
  h.frame();
  for (const char* item : {"lemon1", "lemon2", "lemon3", "Kaln bowl", "dhanva bowl", "poodena bowl", "mirch bowl",
                           "zeera bowl"}) {
    // Each item is waited for by itself, up to 10 s, because the one before may still be on its
    // way when its drag ends.
    ASSERT_TRUE(h.until([&] { return h.obj(item).tryGet<Drag>() != nullptr; }, 10)) << item;
    h.drag(item, "blender");
  }
  // The action is called directly on the next line, so the wait for the enabled button has to be
  // made here.
  ASSERT_TRUE(h.until([&] { return h.get<ToolkitButton>("off").enabled(); }, 10));
  h.engine().call(h.get<ToolkitButton>("off").onTap);
  ASSERT_TRUE(h.until([&] { return h.has("group 50"); }, 10));
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene5", "Loading1"}));
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// Opens four holes, then fills four shells from each of two bowls: eight rounds, each a dip into
// the bowl followed by a drag to the shell.
TEST(StationUnits, StationSixPlaysThroughOnASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const Station s = unitOf(stationUnits(), "Scene6");
  Headless h;
  // This station leads to the last scene and not to the loading screen, so that is the scene given
  // beside it.
  h.loadJsonScenes({{"Scene6", onlyWhatTheCodeNeeds(s)}, {"LastScene", "{}"}});
  h.frame();
  h.engine().call(h.get<ToolkitButton>("Ok").onTap);
  h.seconds(0.5);
  for (const char* hole : {"p1", "p2", "p3", "p4"}) h.tap(hole);
  for (const char* spoon : {"spoon1", "spoon2"}) {
    // Each spoon belongs to one bowl: spoon1 dips into "bowl", spoon2 into "BOWL-1".
    const char* bowl = std::string(spoon) == "spoon1" ? "bowl" : "BOWL-1";
    for (const char* shell : {"puri1", "puri2", "puri3", "puri4"}) {
      // Three things must hold before a dip: the spoon can be dragged, its bowl takes hits, and
      // the spoon has come in past x = 2.8. Pressing earlier would catch it at a place it is about
      // to leave.
      ASSERT_TRUE(h.until([&] { return h.obj(spoon).tryGet<Drag>() && h.get<BoxCollider>(bowl).enabled() &&
                                       h.pos(spoon).x < 2.8f; }, 10)) << spoon << " " << shell;
      h.seconds(1);  // until it has stopped sliding in
      h.drag(spoon, bowl);
      // The shell's collider comes on after the dip, so this wait shows that the dip counted
      // before the spoon is carried on.
      ASSERT_TRUE(h.until([&] { return h.get<BoxCollider>(shell).enabled(); }, 10)) << spoon << " " << shell;
      h.drag(spoon, shell);
    }
  }
  ASSERT_TRUE(h.until([&] { return h.has("group 50"); }, 10));
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene6", "LastScene"}));
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// The stations not played above are opened and left straight away, which covers their lookups at
// start and on leaving.
TEST(StationUnits, EveryOtherStationLeadsOnFromASceneOfOnlyTheObjectsItsCodeLooksUp) {
  const auto units = stationUnits();
  for (const Station& s : units) {
    if (s.scene == "Scene1" || s.scene == "Scene2" || s.scene == "Scene4" || s.scene == "Scene5" ||
        s.scene == "Scene6")
      continue;
    SCOPED_TRACE(s.scene);
    Headless h;
    // Both possible destinations are given, since each unit names its own in `nextLoads`. The
    // station's scene stands first because the first one opens.
    h.loadJsonScenes({{s.scene, onlyWhatTheCodeNeeds(s)}, {"Loading1", "{}"}, {"LastScene", "{}"}});
    h.frame();
    h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
    h.seconds(3.5);
    EXPECT_EQ(h.loads(), (std::vector<std::string>{s.scene, s.navigation.nextLoads}));
    EXPECT_EQ(h.errors(), std::vector<std::string>{});
  }
}

/// Every word of a play's lines, and every quoted name: the objects it presses by name are
/// among them (the child touches them; the code need not look them up).
std::set<std::string> wordsOf(const std::string& file) {
  std::ifstream in(file);
  std::set<std::string> words;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream parts(line);
    for (std::string w; parts >> std::quoted(w);) words.insert(w);
  }
  return words;
}

// Each station's own play, from its first frame to its next, on the scene cut down to what its
// code looks up: no error line, so the looked-up names are complete.
TEST(StationUnits, EachStationsOwnPlayRunsOnItsCutDownSceneWithoutAnError) {
  for (const Station& s : stationUnits()) {
    SCOPED_TRACE(s.scene + ".play");
    Headless h;
    const std::string play = SNACK_SOURCE_DIR "/assets/plays/" + s.scene + ".play";
    h.loadJsonScenes({{s.scene, onlyWhatTheCodeNeeds(s, wordsOf(play))}, {"Loading1", "{}"}, {kFinalScreen, "{}"}});
    ScriptRunner runner(h.engine(), loadScript(play), Headless::kFrame, [](const std::string&) {});
    int frames = 0;
    while (runner.stepFrame()) ++frames;
    EXPECT_GT(frames, 60);
    auto errors = h.errors();
    if (s.scene == "Scene2") std::erase(errors, test::kGriddleRoutineInStation2);
    EXPECT_EQ(errors, std::vector<std::string>{});
  }
}

// --- the station rows and the play order ---------------------------------------------------

/// The message inPlayOrder stops with, or "" when the rows agree with the play.
std::string playOrderError(std::vector<Station> rows) {
  try {
    inPlayOrder(std::move(rows));
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "";
}

TEST(StationRows, RowsThatDisagreeWithThePlayOrderStopTheGameSayingWhat) {
  const std::vector<Station> shipped = stationRows();
  ASSERT_EQ(playOrderError(shipped), "");
  ASSERT_GE(shipped.size(), 2u);
  const std::string where = " (the play order, kPlayOrder in src/shell/play_order.hpp)";
  const std::string n = std::to_string(shipped.size() + 1);
  auto with = [&](auto change) {
    std::vector<Station> rows = shipped;
    change(rows);
    return rows;
  };
  auto quoted = [](const std::string& t) { return "\"" + t + "\""; };
  struct Case {
    const char* what;
    std::vector<Station> rows;
    std::string error;
  };
  const Case cases[] = {
      {"a new station's row, not in the play",
       with([](auto& r) { r.push_back(navigationOnly("SceneNew", "SceneNew_ctl", SceneRoute::AtOnce, {})); }),
       "station " + n + " (SceneNew_ctl) plays \"SceneNew\", which the play does not pass through" + where +
           ": add it there, between the scenes it comes between"},
      {"the last station's row left out", with([](auto& r) { r.pop_back(); }),
       "the play passes through " + quoted(shipped.back().scene) + where + ", which no station row plays"},
      {"the first two rows swapped", with([](auto& r) { std::swap(r[0], r[1]); }),
       "station 1 (" + shipped[1].controller + ") plays " + quoted(shipped[1].scene) + ", but station 1 of the play is " +
           quoted(shipped[0].scene) + where + ": list the rows in play order"},
      {"a row saying where its next leads",
       with([](auto& r) { r[0].navigation.nextSceneName = "Elsewhere"; }),
       "station 1 (" + shipped[0].controller + "): " + quoted(shipped[0].scene) +
           " says itself where its next leads; the play order says it"},
  };
  for (const Case& c : cases) EXPECT_EQ(playOrderError(c.rows), c.error) << c.what;
}

TEST(StationRows, EachRowsNextIsTheStepAfterItInThePlay) {
  for (const Station& s : stationUnits()) {
    SCOPED_TRACE(s.scene);
    const PlayStep* after = stepAfter(s.scene, 0);
    ASSERT_NE(after, nullptr);
    const NavTable& n = s.navigation;
    if (after->scene == std::string(kFinalScreen)) {
      // The loading screen does not route the final screen: next opens it directly.
      EXPECT_EQ(n.nextLoads, kFinalScreen);
      EXPECT_EQ(n.nextSceneName, std::nullopt);
    } else {
      EXPECT_EQ(n.nextLoads, "Loading1");
      EXPECT_EQ(n.nextSceneName, after->scene);
      EXPECT_EQ(n.nextSceconds, after->stage != 0 ? std::optional<int>(after->stage) : std::nullopt);
    }
  }
}

// --- the check at load -----------------------------------------------------------------------

TEST(SceneChecks, AMissingObjectIsOneWarningAtLoadNamingSceneAndObject) {
  // One edit to a shipped scene and the exact warnings it must give, in order. An empty list means
  // the edit must pass in silence.
  struct Case {
    const char* scene;
    const char* object;
    bool deactivate;  // kept, but inactive
    std::vector<std::string> warned;
  };
  // The cases set a removed object against an inactive one, a parent against its child, the
  // controller against a looked-up name, and an object nobody asks for. With water_hand gone there
  // are two warnings, the child's first, as the lists are compared in order.
  const Case cases[] = {
      {"Scene1", "Mixer (1)", false,
       {"Scene1: no object named \"Mixer (1)\", which the code of station 1 looks up"}},
      {"Scene1", "Mixer (1)", true, {}},  // the code finds it once it is active
      {"Scene1", "water_hand", false,
       {// its child goes with it
        "Scene1: no object named \"water1\", which the code of station 1 looks up",
        "Scene1: no object named \"water_hand\", which the code of station 1 looks up"}},
      {"Scene1", "Controller", false, {"Scene1: no mixing_scen1 behaviour, the controller of station 1"}},
      {"Scene1", "Title", false, {}},  // nothing looks it up
      {"Scene4", "nicely", false, {"Scene4: no object named \"nicely\", which the code of station 4 looks up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " without " + c.object + (c.deactivate ? " active" : ""));
    json scene = shippedScene(c.scene);
    removeIdleHint(scene);
    if (c.deactivate)
      (*objectNamed(scene["objects"], c.object))["active"] = false;
    else
      removeObject(scene, c.object);
    Headless h;
    installSceneChecks(h.engine());
    // The text is the edited one, but it is loaded under the path of the shipped scene file.
    h.loadJsonBeside(scene.dump(), c.scene);
    EXPECT_EQ(warnings(h), c.warned);
    for (const auto& l : h.lines()) {  // at load, before anything of the scene runs
      if (l.kind == LogSink::Kind::Warning) {
        // No frame has been stepped yet, so a later time would mean the warning came from the
        // running scene.
        EXPECT_EQ(l.time, 0);
      }
    }
    h.frame(3);
    EXPECT_EQ(warnings(h), c.warned);  // once per load, not per frame
    // Loading the same edited scene again repeats the check. The log keeps the first load's lines,
    // so two warnings become four and none stays none.
    h.engine().loadSceneNow(c.scene);
    EXPECT_EQ(warnings(h).size(), 2 * c.warned.size());
  }
}

// The warning at load does not replace the error at the point of use: the handler runs up to the
// lookup and stops there.
TEST(SceneChecks, TheHandlerThatNeedsTheMissingObjectStillStopsAtThatStep) {
  json scene = shippedScene("Scene1");
  removeObject(scene, "Mixer (1)");
  Headless h;
  installSceneChecks(h.engine());
  h.loadJsonBeside(scene.dump(), "Scene1");
  h.frame();
  h.press("blender");
  h.move(Vec3{0.5f, -0.8f, 0});
  EXPECT_TRUE(h.has("in bowl"));  // the steps before it are done
  // Asserted first so that the loop below cannot pass for want of errors.
  ASSERT_FALSE(h.errors().empty());
  // The error is the lookup's own text, without the scene and station that the warning at load
  // carries.
  for (const auto& e : h.errors()) EXPECT_EQ(e, "no object named \"Mixer (1)\"");
  EXPECT_FALSE(h.get<SpriteAnimator>("Mixing_layer").isPlaying());  // the mix never starts
}

TEST(SceneChecks, TheGameChecksEachStationSceneItLoads) {
  test::ScratchDir dir("station-checks");
  const std::filesystem::path assets = dir.path() / "assets";
  std::filesystem::create_directories(assets / "scenes");
  for (const char* sub : {"sprites", "sounds", "texts"})
    std::filesystem::create_directory_symlink(SNACK_SOURCE_DIR "/assets/" + std::string(sub), assets / sub);
  std::filesystem::copy(SNACK_SOURCE_DIR "/assets/scenes", assets / "scenes", std::filesystem::copy_options::recursive);
  json scene = shippedScene("Scene2");
  removeObject(scene, "Final");
  dir.write("assets/scenes/Scene2.json", scene.dump());

  const test::GameRun run =
      test::runGame({"--headless", "--assets", assets.string(), "--scene", "Scene2", "--seconds", "0.1"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = run.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[0.000] warning: Scene2: no object named \"Final\", which the code of station 2 looks up"),
            1)
      << run.out;
}

// Tries a made-up scene name and a shipped scene that is no station's. Both loads write to one
// log, so the single check at the end covers them together.
TEST(SceneChecks, ScenesOfNoStationAreNotChecked) {
  Headless h;
  installSceneChecks(h.engine());
  h.loadJson(R"({ "objects": [ { "name": "Anything" } ] })", "Fixture");
  h.loadScene("MainMenu");
  EXPECT_EQ(warnings(h), std::vector<std::string>{});
}

// --- clashes at start ------------------------------------------------------------------------

Station row(std::string scene, std::string controller, std::vector<std::string> dragNames = {}) {
  // A row with nothing but navigation is enough to provoke a clash over scene, controller or
  // route. Drag names are added when a case needs them.
  Station s = navigationOnly(std::move(scene), std::move(controller), SceneRoute::AtOnce, {});
  if (!dragNames.empty()) {
    // The original function is copied out before it is replaced, and captured by value. Reading
    // `s.registerOwn` inside the lambda would make it call itself.
    StationRegister plain = s.registerOwn;
    s.registerOwn = [plain, dragNames](const Station& st, BehaviourRegistry& r, DragBranches& b) {
      plain(st, r, b);
      // The branch is empty because a clash is decided by the name, whatever the branch would do.
      for (const auto& n : dragNames) b.add(st.scene, n, {});
    };
  }
  return s;
}

// The messages count stations by their place in the table, starting at 1: with Scene1 in the first
// and third rows, the clash is between stations 1 and 3. A clash of Drag names gives the two
// scenes instead.
TEST(StationClashes, TwoStationsClaimingOneThingStopTheGameNamingBoth) {
  struct Case {
    const char* what;
    std::vector<Station> table;
    std::string message;
  };
  const Case cases[] = {
      {"scene", {row("Scene1", "One"), row("Scene2", "Two"), row("Scene1", "Three")},
       "the scene \"Scene1\" is given to station 1 (One) and again to station 3 (Three)"},
      {"controller", {row("Scene1", "One"), row("Scene2", "One")},
       "the controller type \"One\" is registered by station 1 (One) and again by station 2 (One)"},
      {"another module's type", {row("Scene1", "One"), row("Scene2", "MainMenu")},
       "the controller type \"MainMenu\" of station 2 (MainMenu) is already a behaviour type of the game"},
      {"Drag name", {row("Scene1", "One", {"blender", "bowl"}), row("Scene4", "Four", {"blender"})},
       "the Drag branch of \"blender\" is registered by Scene1 and again by Scene4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry and new branches for each case, so that nothing registered by one case can
    // clash in the next.
    BehaviourRegistry registry;
    // The shell's types go in first. They include MainMenu, which the third case then claims for a
    // station.
    registerShell(registry, {});
    DragBranches branches;
    try {
      registerStations(registry, branches, c.table);
      // Reports the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "the clash was accepted";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(StationClashes, AClashOfControllersRegistersNothingOfTheTable) {
  BehaviourRegistry registry;
  DragBranches branches;
  EXPECT_THROW(registerStations(registry, branches, {row("Scene1", "One"), row("Scene2", "One")}), std::logic_error);
  // The first row is sound by itself and is still absent: controllers are compared across the
  // whole table before one of them is registered.
  EXPECT_EQ(registry.find("One"), nullptr);
}

TEST(StationClashes, AStationRoutingAShellSceneIsAnErrorNamingBoth) {
  try {
    // The second row asks for a scene the loading screen already routes. The first is there to
    // show that the message counts rows and names station 2.
    withShellRoutes(routesOf({row("Scene1", "One"), row("MainMenu", "Menu")}));
    FAIL() << "two routes of one scene were accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the loading route of \"MainMenu\" is given by the loading screen and again by station 2 (Menu)");
  }
}

TEST(StationClashes, TheGamesOwnTableRegistersEveryControllerWithHomeAndNext) {
  BehaviourRegistry registry;
  ASSERT_NO_THROW(registerGameBehaviours(registry));
  for (const Station& s : stationUnits()) {
    SCOPED_TRACE(s.scene);
    const BehaviourType* t = registry.find(s.controller);
    // An assertion rather than an expectation, because the pointer is used on the next lines.
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->ops.count("home"));
    EXPECT_TRUE(t->ops.count("next"));
  }
}

// --- routes --------------------------------------------------------------------------------

TEST(StationRoutes, TheLoadingScreenOpensEachStationTheWayItsUnitSays) {
  for (const Station& s : stationUnits()) {
    SCOPED_TRACE(s.scene);
    Headless h;
    // Set after the Headless is built, since its constructor resets process-wide state, and before
    // the loading screen opens and reads which scene comes next.
    GameManager::Instance().Scene_name = s.scene;
    h.loadScene("Loading1");
    h.seconds(4);
    // Asserted because the check after it reads the time of that load and needs it to exist.
    ASSERT_EQ(h.loads(), (std::vector<std::string>{"Loading1", s.scene}));
    // The advert comes first: the request at 3.4 s, the scene after 0.3 s more.
    EXPECT_NEAR(h.eventTimes("load " + s.scene).at(0), s.route == SceneRoute::WithAdvert ? 3.7 : 3.4, 1e-6);
  }
}

TEST(StationRoutes, TheRoutesTheUnitsAndTheBuildOrderAgree) {
  Headless h;
  SceneLoader loader(h.registry(), h.assets());
  const SceneCatalogue cat = SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader);
  const std::vector<std::string>& order = cat.order();
  auto built = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) != order.end(); };
  const SceneRoutes routes = gameRoutes();
  for (const Station& s : stationUnits()) {
    EXPECT_TRUE(built(s.scene)) << s.scene << " is not in build.json";
    EXPECT_EQ(routes.find(s.scene), s.route) << s.scene;
  }
  for (const std::string& n : routes.scenes()) EXPECT_TRUE(built(n)) << "a route to " << n << ", which is not built";
  // What the router does not open by a route: itself, the final screen, which station 6 opens
  // directly, and the rest, which it opens in a target's place.
  std::vector<std::string> unrouted;
  for (const std::string& n : order)
    if (!routes.find(n)) unrouted.push_back(n);
  EXPECT_EQ(unrouted, (std::vector<std::string>{"Loading1", "LastScene", "Rest"}));
}

}  // namespace
}  // namespace snack
