// --screenshot T FILE: each shot is taken in the first frame whose game time reaches T.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/window.hpp"
#include "platform/engine/engine.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotsTest, EachShotIsTakenWhenGameTimeReachesIt) {
  const fs::path dir = fs::temp_directory_path() / ("snack_shots_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  AssetCatalogue assets;
  BehaviourRegistry registry;
  Engine engine(registry, assets, Engine::Services{});
  // Given out of order, and two at the same moment.
  Screenshots shots(assets, Settings{}, {{0.5, dir / "b.png"}, {0.25, dir / "a.png"}, {0.5, dir / "c.png"}},
                    54, 96);

  struct Step {
    int frames;  // frames of 1/60 s run before looking
    bool a, b, c;
  };
  const Step steps[] = {
      {14, false, false, false},  // 0.233 s
      {1, true, false, false},    // 0.25 s: the first shot
      {14, true, false, false},   // 0.483 s
      {1, true, true, true},      // 0.5 s: both of that moment
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.frames; ++i) {
      engine.step(1.0f / 60.0f);
      shots.maybeCapture(engine);
    }
    EXPECT_EQ(fs::exists(dir / "a.png"), s.a) << engine.time();
    EXPECT_EQ(fs::exists(dir / "b.png"), s.b) << engine.time();
    EXPECT_EQ(fs::exists(dir / "c.png"), s.c) << engine.time();
  }
  EXPECT_TRUE(shots.done());

  // A file that cannot be written stops the run with its name.
  Screenshots bad(assets, Settings{}, {{0, dir / "missing" / "x.png"}}, 8, 8);
  engine.step(1.0f / 60.0f);
  try {
    bad.maybeCapture(engine);
    FAIL() << "an unwritable screenshot must be reported";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("x.png"), std::string::npos);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace snack
