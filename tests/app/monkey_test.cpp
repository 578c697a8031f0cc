// The random-input monkey finds what it is there to find, on small fixture scenes, and plays
// the same events from the same seed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "monkey/monkey.hpp"
#include "platform/scene/scene.hpp"

namespace snack {
namespace {

// Returns a maker rather than a finished catalogue, because the scenes are parsed with the
// registry and assets the run hands in. The list is captured by value since the maker outlives
// this call.
monkey::CatalogueMaker scenes(std::vector<std::pair<std::string, std::string>> list) {
  return [list](const BehaviourRegistry& registry, const AssetCatalogue& assets) {
    SceneLoader loader(registry, assets);
    SceneCatalogue cat;
    for (const auto& [name, json] : list) cat.add(loader.parseText(json, name, name + ".json"));
    return cat;
  };
}

// A fixed seed makes a failure repeat exactly. The default of 400 events covers more than 60 s of
// game time on a plain screen, well past the 15 s a dead end needs.
monkey::Config fixture(const std::string& name, const std::string& json, long events = 400) {
  monkey::Config c;
  c.seed = 7;
  c.events = events;
  c.catalogue = scenes({{name, json}});
  return c;
}

// A whole-screen button whose tap looks up an object the scene lacks.
std::string buttonLookingUp(const std::string& missing) {
  // The name is pasted into the button's target, so a tap anywhere produces the error `no object
  // named "..."` with that name in it.
  return R"({"objects":[{"name":"Pad","collider":{"size":[20,20]},
      "button":{"object":")" + missing + R"(","behaviour":"MainMenu","op":"Play"}}]})";
}

// Four ways a screen can offer nothing to a finger. In the last one the pad itself is active and
// enabled; its parent is what rules it out.
TEST(Monkey, FindsADeadEndOnAScreenWithNothingToTouch) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no touch area", R"({"objects":[{"name":"Backdrop"}]})"},
      {"a disabled one", R"({"objects":[{"name":"Pad","collider":{"size":[20,20],"enabled":false}}]})"},
      {"one off the screen", R"({"objects":[{"name":"Pad","pos":[40,0],"collider":{"size":[2,2]}}]})"},
      {"under an inactive parent",
       R"({"objects":[{"name":"Panel","active":false,"children":[{"name":"Pad","collider":{"size":[20,20]}}]}]})"},
  };
  for (const auto& [what, json] : cases) {
    SCOPED_TRACE(what);
    const monkey::Report r = monkey::run(fixture("Empty", json));
    // One finding is expected, not one for each frame after the limit. It is an assertion because
    // the checks below index the list.
    ASSERT_EQ(r.findings.size(), 1u);
    // `rfind` with position 0 tests whether the text starts with "dead end".
    EXPECT_EQ(r.findings[0].what.rfind("dead end", 0), 0u) << r.findings[0].what;
    EXPECT_EQ(r.findings[0].scene, "Empty");
    // Found in the frame the 15 s ran out, not before.
    EXPECT_NEAR(r.findings[0].time, 15.0, 0.05);
    EXPECT_FALSE(r.findings[0].lastEvents.empty());
  }
}

// A single small touch area is enough. The check on game time keeps the test honest: a run shorter
// than 15 s would report no dead end whatever was on the screen.
TEST(Monkey, AScreenWithSomethingToTouchIsNoDeadEnd) {
  const monkey::Report r = monkey::run(fixture("Pad", R"({"objects":[{"name":"Pad","collider":{"size":[1,1]}}]})"));
  EXPECT_TRUE(r.findings.empty()) << r.findings[0].what;
  EXPECT_EQ(r.events, 400);
  EXPECT_GT(r.gameSeconds, 60.0);
}

// The scene's name makes the difference: the same lone backdrop counts as a dead end under the
// name "Empty".
TEST(Monkey, TheLoadingScreenMayShowNothingToTouch) {
  const monkey::Report r = monkey::run(fixture("Loading1", R"({"objects":[{"name":"Backdrop"}]})", 100));
  EXPECT_TRUE(r.findings.empty()) << r.findings[0].what;
}

// A promise holds for a line and a scene together. "Nowhere" is reported in Scene2 and "do2" is
// reported in Fixture; "do2" in Scene2 is the one pair let through.
TEST(Monkey, FindsAnErrorLineTheGameDoesNotPromise) {
  // The griddle routine's line is promised in station 2 only.
  struct Case {
    const char* scene;
    const char* missing;
    bool found;
  };
  for (const Case& c : {Case{"Fixture", "Nowhere", true}, Case{"Scene2", "Nowhere", true},
                        Case{"Fixture", "do2", true}, Case{"Scene2", "do2", false}}) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.missing);
    const monkey::Report r = monkey::run(fixture(c.scene, buttonLookingUp(c.missing), 200));
    if (!c.found) {
      EXPECT_TRUE(r.findings.empty()) << r.findings[0].what;
      // Shows that the button really was tapped; without it, an empty list of findings could mean
      // that nothing happened. `at` throws if the line was not counted at all.
      EXPECT_GT(r.promisedErrors.at("no object named \"do2\""), 0);
      continue;
    }
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].what, std::string("error: no object named \"") + c.missing + "\"");
    EXPECT_EQ(r.findings[0].scene, c.scene);
    // The event that tapped it is the last one reported.
    ASSERT_FALSE(r.findings[0].lastEvents.empty());
    const std::string& last = r.findings[0].lastEvents.back();
    EXPECT_TRUE(last.find("tap") != std::string::npos || last.find("drag") != std::string::npos ||
                last.find("hold") != std::string::npos)
        << last;
  }
}

// `catalogue` is not set, so this plays from Scene1 of the default scenes rather than a fixture.
TEST(Monkey, TheSameSeedPlaysTheSameEvents) {
  auto play = [](std::uint64_t seed) {
    monkey::Config c;
    c.seed = seed;
    c.events = 150;
    c.startScene = "Scene1";
    c.recordEvents = true;
    return monkey::run(c);
  };
  const monkey::Report a = play(3), b = play(3), other = play(4);
  // Guards the comparisons below, which two empty logs would also pass.
  ASSERT_EQ(a.eventLog.size(), 150u);
  EXPECT_EQ(a.eventLog, b.eventLog);
  EXPECT_EQ(a.gameSeconds, b.gameSeconds);
  EXPECT_EQ(a.loadsPerScene, b.loadsPerScene);
  EXPECT_NE(a.eventLog, other.eventLog);
}

// Twenty samples, 180 s apart. The flat run swings between 120, 130 and 140 objects; the growing
// one climbs from 120 to 880; the last keeps its objects steady while its resident size goes from
// 60000 to 215648.
TEST(Monkey, MemoryThatGrowsIsReported) {
  std::vector<monkey::MemorySample> flat, growing, leakingProcess;
  for (int i = 0; i < 20; ++i) {
    const auto n = static_cast<std::size_t>(i);
    flat.push_back({i * 180.0, 120 + n % 3 * 10, 40, 5, 60000});
    growing.push_back({i * 180.0, 120 + n * 40, 40, 5, 60000});
    leakingProcess.push_back({i * 180.0, 120, 40, 5, 60000 + i * 8 * 1024});
  }
  flat[15].tweens = 270;  // a busy moment late in the run: the rolling pin's growth tweens
  // An empty string means no growth, so neither the regular swing nor the single spike may count
  // as a leak.
  EXPECT_EQ(monkey::memoryGrowth(flat), "");
  EXPECT_NE(monkey::memoryGrowth(growing).find("objects grew"), std::string::npos);
  EXPECT_NE(monkey::memoryGrowth(leakingProcess).find("resident size grew"), std::string::npos);
}

}  // namespace
}  // namespace snack
