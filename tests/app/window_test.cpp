// The frame body the window and the page share (WindowGame): what each shown frame reports,
// the run's end after its script with the --stats report, and the game standing still in the
// background with its stored integers written. Runs in this process on SDL's dummy drivers,
// with an input script, so every frame is 1/60 s of game time.
#include "app/window.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.hpp"
#include "support/process_state.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;

class WindowGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    test::resetProcessState();
    // The demo scene alone: the game's own sprites and sounds, a copy of its Demo.json.
    const fs::path src = fs::path(SNACK_SOURCE_DIR) / "assets";
    fs::create_directories(assets() / "scenes");
    fs::create_directory_symlink(src / "sprites", assets() / "sprites");
    fs::create_directory_symlink(src / "sounds", assets() / "sounds");
    fs::create_directory_symlink(src / "texts", assets() / "texts");
    fs::copy_file(src / "scenes" / "Demo.json", assets() / "scenes" / "Demo.json");
    scratch_.write("assets/scenes/build.json", R"({ "scenes": ["Demo"] })");
  }

  fs::path assets() const { return scratch_.path() / "assets"; }
  fs::path data() const { return scratch_.path() / "data"; }

  /// The game on the demo scene, playing `script`, with `more` options.
  std::unique_ptr<WindowGame> game(const std::string& script, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--assets", assets().string(), "--scene", "Demo", "--data-dir",
                                     data().string(), "--script", scratch_.write("s.txt", script).string()};
    args.insert(args.end(), more.begin(), more.end());
    auto g = std::make_unique<WindowGame>(parseOptions(args));
    const auto status = g->init();
    EXPECT_FALSE(status.has_value()) << g->ended();
    return g;
  }

  static void send(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }

  test::ScratchDir scratch_{"snack_window_game"};
};

TEST_F(WindowGameTest, EachShownFrameSaysItsTimeAndTheSceneItOpened) {
  auto g = game("wait 1\n");
  std::vector<ShownFrame> shown;
  g->onShown([&](const ShownFrame& f) { shown.push_back(f); });
  ASSERT_TRUE(g->frame());
  ASSERT_TRUE(g->frame());
  g->engine().loadScene("Demo");  // between frames, as a button's wait would ask for it
  ASSERT_TRUE(g->frame());
  ASSERT_TRUE(g->frame());
  ASSERT_EQ(shown.size(), 4u);
  const std::vector<std::string> opened = {"Demo", "", "Demo", ""};
  for (std::size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(shown[k].first, k == 0);
    EXPECT_NEAR(shown[k].gameTime, kFrame * static_cast<double>(k + 1), 1e-6);
    EXPECT_EQ(shown[k].opened, opened[k]);
    EXPECT_GE(shown[k].ms, 0);
  }
  EXPECT_EQ(g->quit(), 0);
}

TEST_F(WindowGameTest, TheRunEndsAfterItsScriptWithTheStatsReport) {
  auto g = game("wait 0.25\n", {"--stats"});
  int frames = 0;
  ::testing::internal::CaptureStdout();
  while (g->frame()) ++frames;
  EXPECT_NEAR(g->engine().time(), 0.25, 1e-6);
  EXPECT_FALSE(g->frame());  // over is over
  EXPECT_EQ(g->quit(), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(frames, 15);
  EXPECT_NE(out.find("stats: frames 15, frame ms p50 "), std::string::npos) << out;
  EXPECT_NE(out.find("\nstats: first frame shown "), std::string::npos) << out;
  EXPECT_EQ(g->ended(), "");
}

TEST_F(WindowGameTest, InTheBackgroundTheGameStandsStillAndItsStoredIntegersAreWritten) {
  auto g = game("wait 5\n");
  int shown = 0;
  g->onShown([&](const ShownFrame&) { ++shown; });
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(g->frame());
  g->engine().prefs().set("music", 7);
  send(SDL_APP_WILLENTERBACKGROUND);
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(g->frame());
  EXPECT_NEAR(g->engine().time(), 3 * kFrame, 1e-6);
  EXPECT_EQ(shown, 3);
  // Written when the game went away: a phone may end it there without a word.
  std::ifstream in(data() / "prefs.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("music"), std::string::npos) << text.str();

  send(SDL_APP_DIDENTERFOREGROUND);
  ASSERT_TRUE(g->frame());
  EXPECT_NEAR(g->engine().time(), 4 * kFrame, 1e-6);
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(g->quit(), 0);
}

TEST_F(WindowGameTest, AScriptNamingAnObjectThatIsNotThereEndsTheRunWithStatusTwo) {
  auto g = game("tap Nobody\n");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(g->frame());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g->quit(), 2);
  EXPECT_NE(g->ended().find("Nobody"), std::string::npos) << g->ended();
  EXPECT_EQ(err.rfind("snackcart: ", 0), 0u) << err;
}

TEST(WindowConfigFor, TheWindowKeepsItsGlAnswerInTheDataFolderAndOpensAtTheOptionsSize) {
  // A start that loses the kept answer asks the GL question again before every first frame,
  // which no frame-stepped test would see.
  const Options o = parseOptions(std::vector<std::string>{"--screen", "1080x2340", "--fullscreen"});
  const WindowConfig config = windowConfigFor(o, "/data/snackcart");
  EXPECT_EQ(config.glProbeCache, fs::path("/data/snackcart") / "gl-probe.txt");
  EXPECT_EQ(config.width, 1080);
  EXPECT_EQ(config.height, 2340);
  EXPECT_TRUE(config.fullscreen);
}

}  // namespace
}  // namespace snack
