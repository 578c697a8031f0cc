// What the sprite cache promises the window: one texture per sprite and drawn size, a left
// scene's art gone, the next scene's art ready before it starts, and a budget it keeps.
// Frames are drawn with the software renderer into memory; no display is needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/engine.hpp"
#include "platform/scene/scene.hpp"
#include "platform/services/art_file.hpp"
#include "platform/sdl/screenshot.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

constexpr int kSize = 400;  // 40 px per world unit
constexpr int kWidth = 226;  // a hair wider than 9:16: the view is the whole target, its centre a whole pixel

void writeSquare(const fs::path& file, const char* fill) {
  std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                         "viewBox=\"0 0 100 100\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\""
                      << fill << "\"/></svg>\n";
}

/// A scene of one object per (name, sprite, scale).
SceneData sceneOf(const std::string& name, std::vector<std::tuple<std::string, std::string, float>> objects) {
  SceneData s;
  s.name = name;
  for (auto& [object, art, scale] : objects) {
    ObjectSpec o;
    o.name = object;
    o.scale = {scale, scale, 1};
    auto r = std::make_shared<SpriteRenderer>();
    r->setSprite(art);
    r->setSize({1, 1, 0});
    o.components.push_back(r);
    s.objects.push_back(std::move(o));
  }
  return s;
}

class SpriteCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("snack_sprite_cache_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sprites");
    for (const char* c : {"red", "blue", "green", "black", "white", "grey"})
      writeSquare(dir_ / "sprites" / (std::string(c) + ".svg"), c);
    // Four stripes, top to bottom: red, blue, green, black.
    std::ofstream(dir_ / "sprites" / "stripes.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<rect x=\"0\" y=\"0\" width=\"100\" height=\"25\" fill=\"#ff0000\"/>"
           "<rect x=\"0\" y=\"25\" width=\"100\" height=\"25\" fill=\"#0000ff\"/>"
           "<rect x=\"0\" y=\"50\" width=\"100\" height=\"25\" fill=\"#00ff00\"/>"
           "<rect x=\"0\" y=\"75\" width=\"100\" height=\"25\" fill=\"#000000\"/></svg>\n";
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    assets_ = std::make_unique<AssetCatalogue>(dir_);
    engine_ = std::make_unique<Engine>(registry_, *assets_, Engine::Services{});
    target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, kWidth, kSize);
    // As the window does: a load tells the renderer its scene changed.
    engine_->addSceneLoadedListener(
        [this](Engine& e) { target_->renderer().sceneChanged(e.sceneName() == keptScene_, dropAtLoad_ ? &e : nullptr); });
  }
  void TearDown() override {
    target_.reset();
    engine_.reset();
  }
  Renderer& renderer() { return target_->renderer(); }
  /// Draws n frames; returns how many textures they made.
  int draw(int n = 1) {
    int made = 0;
    for (int i = 0; i < n; ++i) {
      target_->draw(*engine_);
      made += renderer().stats().rasterised;
    }
    return made;
  }

  /// Draws frames until the worker's prepared art is all in, and one more. The worker
  /// rasterises; frames take its pictures in. No wall-clock wait: frames go on.
  void drawUntilPrepared() {
    for (int i = 0; i < 100000 && !renderer().prepared(); ++i) {
      draw();
      std::this_thread::yield();
    }
    draw();
  }

  /// Draws frames until the sprite is drawn with a texture of `size` (the worker's pictures
  /// come in whichever frame follows them); false if it never is.
  bool drawUntilSize(const std::string& sprite, std::pair<int, int> size) {
    for (int i = 0; i < 200000; ++i) {
      draw();
      if (renderer().spriteTextureSize(sprite) == size) return true;
      std::this_thread::yield();
    }
    return false;
  }

  /// The striped backdrop, whole and in its places, down column x of a 1080 x 1920 screen:
  /// each stripe is 576 pixels high, the first starting 192 above the screen.
  void expectStripesDownColumn(int x) {
    for (const auto& [y, colour] : std::vector<std::pair<int, unsigned>>{
             {0, 0xff0000ffu}, {370, 0xff0000ffu}, {400, 0x0000ffffu}, {940, 0x0000ffffu},
             {980, 0x00ff00ffu}, {1520, 0x00ff00ffu}, {1552, 0x000000ffu}, {1919, 0x000000ffu}}) {
      SCOPED_TRACE(y);
      EXPECT_EQ(target_->pixel(x, y), colour);
    }
  }

  static fs::path dir_;
  std::string keptScene_;  // the scene whose art stays, as the window's loading screen
  bool dropAtLoad_ = false;  // as the window: the old scene's other art goes before the first frame
  BehaviourRegistry registry_;
  std::unique_ptr<AssetCatalogue> assets_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<OffscreenRenderer> target_;
};
fs::path SpriteCacheTest::dir_;

TEST_F(SpriteCacheTest, AStillSpriteKeepsOneTextureOfItsDrawnSize) {
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 1.3f}}));
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);  // the first rasterisation went with it
  EXPECT_EQ(renderer().spriteTextureSize("red"), (std::pair{52, 52}));
  EXPECT_EQ(renderer().spriteBytes(), 52u * 52 * 4);
}

TEST_F(SpriteCacheTest, TwoSizesOfOneSpriteDrawnTogetherKeepOneTextureEach) {
  engine_->loadSceneNow(sceneOf("A", {{"small", "red", 1.3f}, {"big", "red", 2.6f}}));
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteTextures("red"), 2u);
  EXPECT_EQ(renderer().spriteBytes(), (52u * 52 + 104u * 104) * 4);
  EXPECT_EQ(draw(5), 0);  // and both stay: nothing is made again
}

TEST_F(SpriteCacheTest, LeavingASceneDropsTheArtOnlyItDrew) {
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 1.3f}, {"b", "blue", 2}}));
  draw(Renderer::kSteadyFrames + 3);
  // The next scene shares the blue square at the same size and brings a green one.
  engine_->loadSceneNow(sceneOf("B", {{"b", "blue", 2}, {"g", "green", 1}}));
  draw();
  EXPECT_EQ(renderer().spriteTextures("red"), 0u);
  EXPECT_EQ(renderer().spriteTextures("blue"), 1u);
  EXPECT_EQ(renderer().spriteTextures("green"), 1u);
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteBytes(), (80u * 80 + 40u * 40) * 4);
}

TEST_F(SpriteCacheTest, TheTwoScenesArtIsNeverHeldTogether) {
  dropAtLoad_ = true;
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 1.3f}, {"b", "blue", 2}}));
  draw(Renderer::kSteadyFrames + 3);
  engine_->loadSceneNow(sceneOf("B", {{"b", "blue", 2}, {"g", "green", 1}}));
  // Before B's first frame: A's own art is gone, the art both show stays.
  EXPECT_EQ(renderer().spriteTextures("red"), 0u);
  EXPECT_EQ(renderer().spriteTextures("blue"), 1u);
  EXPECT_EQ(draw(), 1);  // only the green square is made
  EXPECT_EQ(renderer().spriteTextures("blue"), 1u);
}

TEST_F(SpriteCacheTest, APreparedSceneStartsWithoutRasterisingAndKeepsItsArt) {
  engine_->loadSceneNow(sceneOf("Loading", {{"r", "red", 1}}));
  draw(2);
  const SceneData next = sceneOf("B", {{"g", "green", 1.3f}, {"w", "white", 3}, {"k", "black", 0.5f}});
  renderer().prepare(next, *engine_);
  drawUntilPrepared();
  ASSERT_TRUE(renderer().prepared());
  EXPECT_EQ(renderer().spriteTextures("green"), 1u);
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);  // the loading screen still draws its own

  engine_->loadSceneNow(next);
  EXPECT_EQ(draw(), 0);  // its first frame
  EXPECT_EQ(renderer().spriteTextureSize("green"), (std::pair{52, 52}));
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 3), 0);  // already at their own sizes
  EXPECT_EQ(renderer().spriteTextures("red"), 0u);
  EXPECT_EQ(renderer().spriteBytes(), (52u * 52 + 120u * 120 + 20u * 20) * 4);
}

TEST_F(SpriteCacheTest, TheLoadingScreensArtStaysForItsNextVisit) {
  keptScene_ = "Loading";
  const SceneData loading = sceneOf("Loading", {{"bg", "grey", 5}, {"bar", "red", 1.3f}});
  engine_->loadSceneNow(loading);
  draw(Renderer::kSteadyFrames + 3);
  engine_->loadSceneNow(sceneOf("A", {{"b", "blue", 2}}));
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteTextures("grey"), 1u);
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);
  engine_->loadSceneNow(sceneOf("B", {{"g", "green", 2}}));
  draw(Renderer::kSteadyFrames + 3);
  engine_->loadSceneNow(loading);
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 3), 0);  // its second visit rasterises nothing
  EXPECT_EQ(renderer().spriteTextures("blue"), 0u);   // what the scenes between drew is gone
  EXPECT_EQ(renderer().spriteTextures("green"), 0u);
  EXPECT_EQ(renderer().spriteBytes(), (200u * 200 + 52u * 52) * 4);
}

TEST_F(SpriteCacheTest, TheLoadingScreensLargeArtGoesInASceneThatDoesNotDrawIt) {
  // As the window does: the old scene's art the new one does not carry goes before its first
  // frame. A scene with a backdrop of its own (the catch game) would otherwise hold two.
  keptScene_ = "Loading";
  dropAtLoad_ = true;
  const SceneData loading = sceneOf("Loading", {{"bg", "grey", 5}, {"bar", "red", 1.3f}});
  engine_->loadSceneNow(loading);
  draw(Renderer::kSteadyFrames + 3);
  engine_->loadSceneNow(sceneOf("A", {{"bg", "grey", 5}, {"b", "blue", 2}}));  // a station: the same backdrop
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteTextures("grey"), 1u);
  engine_->loadSceneNow(sceneOf("Catch", {{"bg", "green", 5}}));  // a backdrop of its own
  draw(Renderer::kSteadyFrames + 3);
  EXPECT_EQ(renderer().spriteTextures("grey"), 0u);
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);  // the small art stays
  EXPECT_EQ(renderer().spriteBytes(), (200u * 200 + 52u * 52) * 4);
  engine_->loadSceneNow(loading);
  // Back: only its backdrop is made again (near its size, then at it once the size held).
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 3), 2);
}

TEST_F(SpriteCacheTest, ArtLargerThanTheScreenIsMadeOnlyAsFarAsItShows) {
  // A backdrop five screens wide, its centre a little right of the screen's centre; a shade
  // over everything, turned so no crop applies.
  engine_->loadSceneNow(sceneOf("A", {{"bg", "grey", 50}, {"shade", "black", 40}}));
  engine_->tryFindAny("bg")->transform().setLocalPosition({1, 0, 0});
  engine_->tryFindAny("shade")->transform().setLocalEuler({0, 0, 30});
  draw();
  EXPECT_EQ(renderer().spriteTextureSize("grey"), (std::pair{kWidth, kSize}));  // at once, not after a few frames
  const auto shade = renderer().spriteTextureSize("black");
  ASSERT_TRUE(shade);
  // Never more than about twice the screen's pixels (each side rounds up to a whole pixel).
  EXPECT_LE(shade->first * shade->second, 2 * (kWidth + 1) * (kSize + 1));
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 3), 0);
  EXPECT_EQ(renderer().spriteTextures("grey"), 1u);
  // Moved, the part on screen is another: made anew.
  engine_->tryFindAny("bg")->transform().setLocalPosition({-1, 0, 0});
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 1), 1);
  EXPECT_EQ(renderer().spriteTextureSize("grey"), (std::pair{kWidth, kSize}));
}

TEST_F(SpriteCacheTest, WithTheWorkerAGrowingSpriteNeverWaitsForItsNewSize) {
  renderer().setAsync(true);
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 2}}));
  ASSERT_TRUE(drawUntilSize("red", {80, 80}));
  GameObject* r = engine_->tryFindAny("r");
  ASSERT_TRUE(r);
  // Twice the size: the frame draws the old texture scaled and makes nothing itself.
  r->transform().setLocalScale({4, 4, 1});
  EXPECT_EQ(draw(), 0);
  EXPECT_EQ(renderer().spriteTextureSize("red"), (std::pair{80, 80}));
  // The worker's pictures come in later frames; held, the size gets its exact texture, and
  // the sprite keeps one.
  ASSERT_TRUE(drawUntilSize("red", {160, 160}));
  renderer().waitForWorker();  // a step asked for on the way may still come: it goes undrawn
  draw(2);
  EXPECT_EQ(renderer().spriteTextureSize("red"), (std::pair{160, 160}));
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);
}

TEST_F(SpriteCacheTest, WithTheWorkerLargeArtShownFirstComesSmallThenSharp) {
  renderer().setAsync(true);
  engine_->loadSceneNow(sceneOf("A", {{"g", "green", 7}}));  // 280 x 280 pixels on screen
  EXPECT_EQ(draw(), 1);
  const auto first = renderer().spriteTextureSize("green");
  ASSERT_TRUE(first);
  EXPECT_LE(first->first, 280 / 3);  // a small picture, made at once
  EXPECT_TRUE(drawUntilSize("green", {280, 280}));
  // Small art shown first is made at once at its size.
  engine_->loadSceneNow(sceneOf("B", {{"k", "black", 2}}));
  EXPECT_EQ(draw(), 1);
  const auto black = renderer().spriteTextureSize("black");
  ASSERT_TRUE(black);
  EXPECT_GE(black->first, 80);
}

TEST_F(SpriteCacheTest, WithTheWorkerAPictureAskedForByALeftSceneComesTooLateAndIsNotMade) {
  // Large art first shown has its full size asked of the worker; the scene is left before it
  // comes. However late it comes, the next scene's first frame makes only its own art.
  renderer().setAsync(true);
  engine_->loadSceneNow(sceneOf("A", {{"g", "green", 7}}));
  EXPECT_EQ(draw(), 1);  // the small first picture; the full size is asked for
  engine_->loadSceneNow(sceneOf("B", {{"k", "black", 2}}));
  renderer().waitForWorker();  // the full size of scene A's art is ready now
  EXPECT_EQ(draw(), 1);        // scene B's own art, nothing of A's
  draw(2);
  EXPECT_EQ(renderer().spriteTextures("green"), 0u);
}

TEST_F(SpriteCacheTest, WithTheWorkerNewArtPastTheFramesBudgetComesAFrameLater) {
  // A scene opened straight from another (the back key), with no loading screen to prepare
  // it: the frame makes new art until its budget is spent, the worker the rest, once each.
  renderer().setAsync(true);
  renderer().setFrameBudget(1e-9);  // spent by the first picture
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 2}, {"b", "blue", 2}, {"g", "green", 2}, {"k", "black", 2}}));
  const std::vector<std::string> art{"red", "blue", "green", "black"};
  auto shown = [&] {
    return std::count_if(art.begin(), art.end(), [&](const std::string& a) { return renderer().spriteTextures(a) > 0; });
  };
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(shown(), 1);
  for (int i = 0; i < 200000 && shown() < 4; ++i) {
    draw();
    std::this_thread::yield();
  }
  ASSERT_EQ(shown(), 4);
  for (const std::string& a : art) EXPECT_EQ(renderer().spriteTextures(a), 1u) << a;  // none made twice
  // Held, each gets its exact size and keeps that one texture.
  for (int i = 0; i < 4; ++i) {
    renderer().waitForWorker();
    draw(Renderer::kSteadyFrames);
  }
  for (const std::string& a : art) {
    SCOPED_TRACE(a);
    EXPECT_EQ(renderer().spriteTextures(a), 1u);
    EXPECT_EQ(renderer().spriteTextureSize(a), (std::pair{80, 80}));
  }
}

TEST_F(SpriteCacheTest, WithTheWorkerABackdropsFirstPictureIsDrawnInBandsInTheirPlaces) {
  // A phone's screen and a backdrop larger than it: its first small picture is large enough to
  // be drawn in bands at once; they must join into the whole picture, each in its place.
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, 1080, 1920);
  renderer().setAsync(true);
  engine_->loadSceneNow(sceneOf("A", {{"bg", "stripes", 12}}));  // 2304 pixels square on screen
  EXPECT_EQ(draw(), 1);
  const auto first = renderer().spriteTextureSize("stripes");
  ASSERT_TRUE(first);
  EXPECT_LT(first->first, 2304 / 3);  // a small picture, made at once
  EXPECT_GE(first->first * first->second, 96 * 1024);
  expectStripesDownColumn(540);
}

TEST_F(SpriteCacheTest, ASceneOpenedStraightFromThisOneHasItsFirstPicturesReady) {
  // The final screen comes straight after station 6, three seconds after its next button:
  // only the first small pictures of its large art are made meanwhile (little memory beside
  // this scene's art), so its first frame makes nothing itself.
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, 1080, 1920);
  renderer().setAsync(true);
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 1}}));
  draw(2);
  const SceneData next = sceneOf("B", {{"bg", "stripes", 12}, {"k", "black", 0.5f}});
  renderer().prepare(next, *engine_, true);
  drawUntilPrepared();
  ASSERT_TRUE(renderer().prepared());
  EXPECT_EQ(renderer().spriteTextures("stripes"), 1u);
  EXPECT_EQ(renderer().spriteTextures("black"), 0u);  // small art: made in the frame, at once
  const std::size_t before = renderer().spriteBytes();
  EXPECT_LT(before, 4u * 1080 * 1920 / 4);

  engine_->loadSceneNow(next);
  EXPECT_EQ(draw(), 1);  // its first frame: the small art only
  const auto first = renderer().spriteTextureSize("stripes");
  ASSERT_TRUE(first);
  EXPECT_LT(first->first, 2304 / 3);
  EXPECT_EQ(target_->pixel(540, 100), 0xff0000ffu);  // drawn from it
  EXPECT_TRUE(drawUntilSize("stripes", {1080, 1920}));  // then the part on screen, sharp
}

TEST_F(SpriteCacheTest, TheGamesFirstFrameWaitsForItsSmallArtOnlyAndItsBackdropSharpensAfter) {
  // The window's start: the first scene's small art at its drawn size and its large art's
  // first pictures are made before the first frame, which then makes nothing itself.
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, 1080, 1920);
  renderer().setAsync(true);
  renderer().setFrameBudget(0.001);
  const SceneData first = sceneOf("A", {{"bg", "stripes", 12}, {"k", "black", 0.5f}});
  engine_->loadSceneNow(first);
  renderer().prepare(first, *engine_, true, true);
  renderer().waitForWorker();
  EXPECT_EQ(draw(), 2);  // both pictures taken in
  const auto backdrop = renderer().spriteTextureSize("stripes");
  const auto small = renderer().spriteTextureSize("black");
  ASSERT_TRUE(backdrop && small);
  EXPECT_LT(backdrop->first, 2304 / 3);  // drawn small
  EXPECT_EQ(target_->pixel(540, 100), 0xff0000ffu);
  EXPECT_TRUE(drawUntilSize("stripes", {1080, 1920}));  // then sharp
  renderer().waitForWorker();
  draw(2 * Renderer::kSteadyFrames);
  EXPECT_EQ(renderer().spriteTextureSize("black"), small);  // made once, at its size
  EXPECT_EQ(renderer().spriteTextures("black"), 1u);
}

TEST_F(SpriteCacheTest, PreparedArtBecomesTexturesAFewMegabytesAFrameAndAllInTheScenesFirst) {
  // Copying a scene's prepared pictures into textures all in one frame of the loading screen
  // made that frame slow: a frame takes in a few megabytes, the new scene's first the rest.
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, 1080, 1920);
  engine_->loadSceneNow(sceneOf("Loading", {{"r", "red", 1}}));
  draw(Renderer::kSteadyFrames + 2);  // its own art settled
  // Three squares of 1056 pixels: 4.3 MiB each.
  const SceneData next = sceneOf("B", {{"g", "green", 5.5f}, {"w", "white", 5.5f}, {"k", "black", 5.5f}});
  renderer().prepare(next, *engine_);
  renderer().waitForWorker();
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(draw(), 1);
  engine_->loadSceneNow(next);
  EXPECT_EQ(draw(), 1);  // the last, in the scene's first frame, which makes nothing itself
  for (const char* art : {"green", "white", "black"}) {
    SCOPED_TRACE(art);
    EXPECT_EQ(renderer().spriteTextures(art), 1u);
    EXPECT_EQ(renderer().spriteTextureSize(art), (std::pair{1056, 1056}));
  }
  EXPECT_EQ(draw(Renderer::kSteadyFrames + 2), 0);
}

TEST_F(SpriteCacheTest, ArtPreparedForAnotherSceneGoesWhenThatSceneDoesNotCome) {
  engine_->loadSceneNow(sceneOf("Loading", {{"r", "red", 1}}));
  renderer().prepare(sceneOf("B", {{"g", "green", 1}}), *engine_);
  drawUntilPrepared();
  engine_->loadSceneNow(sceneOf("C", {{"b", "blue", 1}}));
  // Its first frame may still count as the one prepared for; the scene after it does not.
  engine_->loadSceneNow(sceneOf("D", {{"b", "blue", 1}}));
  draw();
  EXPECT_EQ(renderer().spriteTextures("green"), 0u);
  EXPECT_EQ(renderer().spriteTextures("red"), 0u);
}

TEST_F(SpriteCacheTest, ArtShownOneAfterAnotherInOneSceneStaysWithinTheBudget) {
  // Five squares of 2000 x 2000 pixels (15 MiB each), each shown alone for longer than a
  // texture may idle: together they are over the budget, the cache never is.
  static_assert(5 * 2000 * 2000 * 4 > Renderer::kCacheBudgetBytes);
  // On a screen they fit on: art larger than the screen is only made as far as it shows.
  constexpr int kBig = 2048;
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, kBig, kBig);
  const float scale = 2000 / Camera::pixelsPerUnitFor(kBig, kBig);
  const char* art[] = {"red", "blue", "green", "black", "white"};
  std::vector<std::tuple<std::string, std::string, float>> objects;
  for (const char* a : art) objects.emplace_back(a, a, scale);
  engine_->loadSceneNow(sceneOf("A", objects));
  std::size_t most = 0;
  for (const char* shown : art) {
    for (const char* a : art) engine_->tryFindAny(a)->setActive(std::string(a) == shown);
    for (std::uint64_t i = 0; i < Renderer::kIdleFrames + 5; ++i) {
      draw();
      most = std::max(most, renderer().spriteBytes());
    }
  }
  EXPECT_LE(most, Renderer::kCacheBudgetBytes);
  EXPECT_GE(most, 2u * 1990 * 1990 * 4);  // idle art is kept while there is room
}

TEST_F(SpriteCacheTest, ASpriteThatMovedOnFromASizeKeepsOnlyItsLatestOnceTheOldIsIdle) {
  // Tweens hold a sprite at one size, then another, and another (a bag lifted, tipped, and
  // put away): a sprite whose size keeps changing keeps a few steps of sizes. Once it is no
  // longer drawn, the steps it moved on from go when idle a while, its latest stays: a scene's
  // tweens do not pile up textures until the scene ends.
  engine_->loadSceneNow(sceneOf("A", {{"r", "red", 1.0f}}));
  GameObject& r = *engine_->tryFindAny("r");
  for (const float scale : {1.2f, 1.5f, 1.1f, 1.6f, 1.3f, 1.8f}) {
    r.transform().setLocalScale({scale, scale, 1});
    draw(Renderer::kSteadyFrames + 3);
  }
  const auto putAway = renderer().spriteTextureSize("red");
  r.setActive(false);
  EXPECT_GE(renderer().spriteTextures("red"), 3u) << "a restless sprite keeps its steps";
  draw(static_cast<int>(Renderer::kIdleFrames + Renderer::kStaleCheckFrames));
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);
  r.setActive(true);
  EXPECT_EQ(draw(), 0);  // shown again at the size it was put away at: nothing to make
  EXPECT_EQ(renderer().spriteTextureSize("red"), putAway);
}

// --- without threads (the page): the worker's part done a slice of each frame -----------

TEST_F(SpriteCacheTest, InSlicesTheNextScenesBackdropIsDrawnOverFramesInBandsInTheirPlaces) {
  // The page has no worker thread: the loading screen's frames rasterise the next scene a
  // slice each. A slice too short for anything still draws a band a frame, so a backdrop
  // larger than the screen comes over several frames, its bands joined in their places, and
  // the scene's first frame makes nothing itself.
  target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, 1080, 1920);
  renderer().setAsync(true);
  renderer().setWorkSlice(1e-9);
  engine_->loadSceneNow(sceneOf("Loading", {{"r", "red", 1}}));
  renderer().waitForWorker();  // nothing asked: returns at once
  draw(2);
  const SceneData next = sceneOf("B", {{"bg", "stripes", 12}, {"k", "black", 0.5f}});
  renderer().prepare(next, *engine_);
  int frames = 0;
  while (!renderer().prepared() && frames < 1000) {
    draw();
    ++frames;
  }
  ASSERT_TRUE(renderer().prepared());
  EXPECT_GT(frames, 4);  // the backdrop came in bands, not in one frame
  EXPECT_EQ(renderer().spriteTextures("red"), 1u);  // the loading screen went on drawing

  engine_->loadSceneNow(next);
  EXPECT_EQ(draw(), 0);
  EXPECT_EQ(renderer().spriteTextureSize("stripes"), (std::pair{1080, 1920}));
  expectStripesDownColumn(100);  // left of the black square in the middle
}

TEST_F(SpriteCacheTest, InSlicesArtShownFirstComesSmallThenSharpAndWaitingMakesAllAtOnce) {
  // A scene opened with nothing prepared: large art gets a small first picture in the frame,
  // its full size from the next frames' slices; waiting for the worker makes all it was asked.
  renderer().setAsync(true);
  renderer().setWorkSlice(1e-9);
  engine_->loadSceneNow(sceneOf("A", {{"g", "green", 7}}));  // 280 x 280 pixels on screen
  EXPECT_EQ(draw(), 1);
  const auto first = renderer().spriteTextureSize("green");
  ASSERT_TRUE(first);
  EXPECT_LE(first->first, 280 / 3);
  EXPECT_TRUE(drawUntilSize("green", {280, 280}));
  EXPECT_EQ(renderer().spriteTextures("green"), 1u);

  engine_->loadSceneNow(sceneOf("B", {{"w", "white", 1}}));
  draw(2);
  renderer().prepare(sceneOf("C", {{"k", "black", 8}, {"b", "blue", 9}}), *engine_);
  renderer().waitForWorker();
  EXPECT_EQ(draw(), 2);  // the next frame takes both in
  EXPECT_TRUE(renderer().prepared());
}

// --- damaged art ---------------------------------------------------------------------------

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  const std::string ihdr = "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
}
std::string backdrop(const std::string& rootAttributes, const std::string& body = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes +
         "><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"red\"/>" + body + "</svg>\n";
}

// Each damaged file as the backdrop of a scene, drawn larger than the screen (so the crop
// edits its text), on a screen of the stage's shape and on one with a frame around the
// stage (whose picture is made from the backdrop too): one line says what is wrong, the
// decoder never sees the file, and the next frames draw on.
TEST(DamagedArt, IsLeftOutWithOneLineNamingTheFileAndTheFault) {
  const fs::path dir = fs::temp_directory_path() / ("snack_damaged_art_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sprites");
  struct Case {
    const char* what;
    std::string file;
    std::string bytes;
    std::string line;  // after "[0.000] "; empty: drawn as good art
    std::uintmax_t sparseTo = 0;  // the file made this long, its tail unwritten
  };
  const std::string longBlanks(60000, ' ');
  std::string path = "M0 0";
  while (path.size() < (11u << 20)) path += " L760 1340 L0 1340 L760 0";
  const std::string pathSvg =
      backdrop("width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"", "<path d=\"" + path + "\" stroke=\"black\"/>");
  const std::vector<Case> cases = {
      {"a 60,000-character attribute the crop rewrites", "long_fit.svg",
       backdrop("preserveAspectRatio=\"xMidYMid" + longBlanks + "\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""),
       ""},
      {"a 60,000-character attribute it keeps", "long_note.svg",
       backdrop("data-note=\"" + std::string(60000, 'a') + "\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""), ""},
      {"viewBox nan", "vb_nan.svg", backdrop("viewBox=\"nan\""), "its viewBox \"nan\" is not four numbers"},
      {"viewBox 0 0 0 0", "vb_zero.svg", backdrop("viewBox=\"0 0 0 0\""), "its viewBox \"0 0 0 0\" has no area"},
      {"viewBox of negative width", "vb_negative.svg", backdrop("width=\"100\" height=\"100\" viewBox=\"0 0 -100 100\""),
       "its viewBox \"0 0 -100 100\" has no area"},
      {"viewBox huge", "vb_huge.svg", backdrop("viewBox=\"0 0 1e30 1e30\""),
       "it is 1e+30 x 1e+30 pixels, more than 4096 x 4096"},
      {"width nan", "w_nan.svg", backdrop("width=\"nan\" height=\"100\" viewBox=\"0 0 100 100\""),
       "its width \"nan\" is not a length above 0"},
      {"height negative", "h_negative.svg", backdrop("width=\"100\" height=\"-100\""),
       "its height \"-100\" is not a length above 0"},
      {"width past the cap", "w_huge.svg", backdrop("width=\"20000\" height=\"100\""),
       "it is 20000 x 100 pixels, more than 4096 x 4096"},
      {"a PNG header claiming 20000 x 20000", "bomb.png", pngHeader(20000, 20000),
       "it is 20000 x 20000 pixels, more than 4096 x 4096"},
      {"a PNG cut inside its header", "cut_header.png", pngHeader(100, 100).substr(0, 16), "it has no PNG header"},
      {"a PNG file over the byte cap", "heavy.png", pngHeader(100, 100), "its file is 8388609 bytes, more than 8388608",
       kMaxPngBytes + 1},
      {"an 11 MB path", "path.svg", pathSvg, "its file is " + std::to_string(pathSvg.size()) + " bytes, more than 2097152"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "sprites" / c.file, std::ios::binary) << c.bytes;
    if (c.sparseTo) fs::resize_file(dir / "sprites" / c.file, c.sparseTo);
  }
  const AssetCatalogue assets(dir);
  BehaviourRegistry registry;
  for (const Case& c : cases) {
    const std::string sprite = fs::path(c.file).stem().string();
    for (const auto& [w, h] : {std::pair{kWidth, kSize}, std::pair{3 * kSize, kSize}}) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(w) + "x" + std::to_string(h));
      test::CapturingLog log;
      Engine engine(registry, assets, Engine::Services{&log});
      OffscreenRenderer target(assets, Settings{}, w, h);
      engine.loadSceneNow(sceneOf("A", {{"backdrop", sprite, 15}}));
      int made = 0;
      for (int i = 0; i < Renderer::kSteadyFrames + 2; ++i) {
        target.draw(engine);
        made += target.renderer().stats().rasterised;
      }
      std::vector<std::string> lines;
      for (const auto& l : log.lines)
        if (l.kind != LogSink::Kind::Event) lines.push_back(l.formatted);
      if (c.line.empty()) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_GT(made, 0);
        EXPECT_EQ(target.pixel(w / 2, h / 2), 0xff0000ffu);
      } else {
        const std::string file = (dir / "sprites" / c.file).string();
        EXPECT_EQ(lines, std::vector<std::string>{"[0.000] error: art \"" + file + "\": " + c.line});
        EXPECT_EQ(made, 0);  // never decoded
        EXPECT_EQ(target.renderer().spriteTextures(sprite), 0u);
      }
    }
  }
  fs::remove_all(dir);
}

// A PNG whose header is sound but whose pixels are cut short is decoded and found wanting: the
// decoder's own complaint, once, and nothing drawn.
TEST(DamagedArt, APngCutShortAfterItsHeaderIsReportedOnceByTheDecoder) {
  const fs::path dir = fs::temp_directory_path() / ("snack_cut_png_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sprites");
  std::ofstream(dir / "sprites" / "cut.png", std::ios::binary) << pngHeader(100, 100) << be32(1000) << "IDAT\x78\x9c";
  const AssetCatalogue assets(dir);
  EXPECT_EQ(assets.spriteProblem("cut"), "");
  BehaviourRegistry registry;
  test::CapturingLog log;
  Engine engine(registry, assets, Engine::Services{&log});
  OffscreenRenderer target(assets, Settings{}, kWidth, kSize);
  engine.loadSceneNow(sceneOf("A", {{"backdrop", "cut", 2}}));
  for (int i = 0; i < 3; ++i) target.draw(engine);
  std::erase_if(log.lines, [](const test::CapturedLine& l) { return l.kind == LogSink::Kind::Event; });
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].formatted.starts_with("[0.000] warning: sprite cut: cannot load " + (dir / "sprites" / "cut.png").string() + ": "))
      << log.lines[0].formatted;
  EXPECT_EQ(target.renderer().spriteTextures("cut"), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace snack
