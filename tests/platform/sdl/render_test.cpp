// What a player would see go wrong if the renderer were wrong: what covers what, rotated and
// squashed sprites, hidden ones, text, particles, and art that stays sharp when it grows.
// Frames are drawn with the software renderer into memory; no display is needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "app/setup.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/errors.hpp"
#include "platform/sdl/adcard.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/screenshot.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kRed = 0xff0000ffu, kBlue = 0x0000ffffu, kGreen = 0x00ff00ffu, kBlack = 0x000000ffu;
constexpr int kSize = 400;  // the target: 400 px high, so 40 px per world unit
constexpr int kWidth = 225;  // and 9:16: the view is the whole target

struct WarnLog : LogSink {
  std::vector<std::string> warnings;
  void write(double, Kind kind, const std::string& text) override {
    if (kind == Kind::Warning) warnings.push_back(text);
  }
};

void writeSvg(const fs::path& file, int w, int h, const std::string& body) {
  std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
                      << "\" viewBox=\"0 0 " << w << ' ' << h << "\">" << body << "</svg>\n";
}

std::string rect(int x, int y, int w, int h, const char* fill) {
  return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>";
}

constexpr int kWallW = 760, kWallH = 1340, kCell = 20;  // the stage, 7.6 x 13.4 units

std::string cellColour(int col, int row) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", (col * 37 + row * 11) % 256, (row * 53) % 256, (col * 29 + 64) % 256);
  return buf;
}

/// A tiny art folder, an engine on it and an off-screen target of kWidth x kSize pixels.
class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("snack_render_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sprites");
    const fs::path s = dir_ / "sprites";
    writeSvg(s / "red.svg", 100, 100, rect(0, 0, 100, 100, "#ff0000"));  // 1 x 1 unit
    writeSvg(s / "blue.svg", 100, 100, rect(0, 0, 100, 100, "#0000ff"));
    writeSvg(s / "stick.svg", 300, 20, rect(0, 0, 300, 20, "#00ff00"));  // 3 x 0.2 units
    writeSvg(s / "halves.svg", 200, 100, rect(0, 0, 100, 100, "#ff0000") + rect(100, 0, 100, 100, "#0000ff"));
    // A backdrop of the stage's size in cells of 20 px, each of its own colour.
    std::string cells;
    for (int row = 0; row < kWallH / kCell; ++row)
      for (int col = 0; col < kWallW / kCell; ++col) cells += rect(col * kCell, row * kCell, kCell, kCell, cellColour(col, row).c_str());
    writeSvg(s / "wall.svg", kWallW, kWallH, cells);
    writeSvg(s / "glass.svg", 100, 100,
             "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#0000ff\" fill-opacity=\"0.5\"/>");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void SetUp() override { fresh(); }

  /// A new engine and target (the old ones go first: the engine holds on to its assets).
  void fresh() {
    target_.reset();
    engine_.reset();
    assets_ = std::make_unique<AssetCatalogue>(dir_);
    Engine::Services services;
    services.log = &log_;
    engine_ = std::make_unique<Engine>(registry_, *assets_, services);
    target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, kWidth, kSize);
  }

  GameObject& sprite(const std::string& name, const std::string& art, Vec3 pos = {}, int order = 0) {
    GameObject& o = engine_->create(name);
    o.transform().setLocalPosition(pos);
    auto r = o.add<SpriteRenderer>();
    r->setSprite(art);
    r->setOrder(order);
    return o;
  }

  /// The pixel under a world point after drawing a frame.
  unsigned at(Vec3 world) {
    const float ppu = kSize / 10.0f;
    return target_->pixel(static_cast<int>(kWidth / 2.0f + world.x * ppu),
                          static_cast<int>(kSize / 2 - world.y * ppu));
  }
  void drawFrame() { target_->draw(*engine_); }

  static fs::path dir_;
  BehaviourRegistry registry_;
  WarnLog log_;
  std::unique_ptr<AssetCatalogue> assets_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<OffscreenRenderer> target_;
};
fs::path RenderTest::dir_;

TEST_F(RenderTest, WhatCoversWhatFollowsOrderThenDepthThenCreation) {
  struct Case {
    const char* what;
    int redOrder;
    float redZ;
    int blueOrder;
    float blueZ;
    bool redFirst;
    unsigned seen;
  };
  const Case cases[] = {
      {"higher order on top", 2, 0, 1, 0, true, kRed},
      {"higher order on top, created first", 1, 0, 2, 0, false, kBlue},
      {"order beats depth", 2, 5, 1, -5, true, kRed},
      {"same order: nearer z on top", 0, 1, 0, 0, false, kBlue},
      {"same order: nearer z on top, other way", 0, -1, 0, 0, true, kRed},
      {"same order and z: created later on top", 0, 0, 0, 0, true, kBlue},
      {"same order and z: created later on top, other way", 0, 0, 0, 0, false, kRed},
  };
  for (const Case& c : cases) {
    fresh();
    auto make = [&](bool red) {
      sprite(red ? "r" : "b", red ? "red" : "blue", {0, 0, red ? c.redZ : c.blueZ}, red ? c.redOrder : c.blueOrder)
          .add<BoxCollider>()
          ->setSize({1, 1, 0});
    };
    make(c.redFirst);
    make(!c.redFirst);
    drawFrame();
    EXPECT_EQ(at({0, 0}), c.seen) << c.what;
    // A press there takes the square the player sees.
    GameObject* hit = engine_->hitTest({0, 0, 0});
    ASSERT_NE(hit, nullptr) << c.what;
    EXPECT_EQ(hit->name(), c.seen == kRed ? "r" : "b") << c.what;
  }
}

TEST_F(RenderTest, SpriteSitsWhereTheCameraPutsIt) {
  sprite("r", "red", {2, 1});
  drawFrame();
  EXPECT_EQ(at({2, 1}), kRed);
  EXPECT_EQ(at({2.4f, 1.4f}), kRed);  // inside its 1 x 1 square
  EXPECT_EQ(at({2.6f, 1}), kBlack);
  EXPECT_EQ(at({0, 0}), kBlack);
}

// An item picked up is drawn higher, with what it carries; where it is does not change.
class Lifter : public BehaviourOf<Lifter> {
 public:
  void press() override { engine().liftWhileHeld(*this, 0.5f); }
};

TEST_F(RenderTest, AnItemPickedUpIsDrawnHigherWithWhatItCarriesUntilLetGo) {
  GameObject& item = sprite("r", "red", {0, 0});
  item.add<BoxCollider>()->setSize({1, 1, 0});
  item.add<Lifter>();
  GameObject& carried = sprite("b", "blue", {0, 0.75f}, 1);
  carried.transform().setLocalScale({0.5f, 0.5f, 1});
  carried.transform().setParent(&item, false);
  auto step = [&](bool down) {
    engine_->input().pointer = engine_->camera().worldToScreen({0, 0, 0});
    engine_->input().pointerDown = down;
    engine_->step(1.0f / 60);
  };
  step(false);
  drawFrame();
  EXPECT_EQ(at({0, -0.4f}), kRed);
  EXPECT_EQ(at({0, 0.75f}), kBlue);
  step(true);
  drawFrame();
  EXPECT_EQ(at({0, -0.4f}), kBlack);  // its foot has risen half a unit
  EXPECT_EQ(at({0, 0.9f}), kRed);
  EXPECT_EQ(at({0, 1.25f}), kBlue);
  EXPECT_EQ(item.position(), (Vec3{0, 0, 0}));
  step(false);
  drawFrame();
  EXPECT_EQ(at({0, -0.4f}), kRed);
}

TEST_F(RenderTest, RotatedStickStandsUpAndTurnedAboutYItNarrows) {
  GameObject& stick = sprite("stick", "stick");
  drawFrame();
  EXPECT_EQ(at({1.2f, 0}), kGreen);  // lying flat: left and right of the centre
  EXPECT_EQ(at({0, 1.2f}), kBlack);

  stick.transform().setLocalEuler({0, 0, 90});
  drawFrame();
  EXPECT_EQ(at({0, 1.2f}), kGreen);  // standing: above and below, not beside
  EXPECT_EQ(at({0, -1.2f}), kGreen);
  EXPECT_EQ(at({1.2f, 0}), kBlack);
  EXPECT_EQ(at({-1.2f, 0}), kBlack);

  // Turned 60 degrees about y it shows half its width, like a spinning coin.
  stick.transform().setLocalEuler({0, 60, 0});
  drawFrame();
  EXPECT_EQ(at({0.6f, 0}), kGreen);
  EXPECT_EQ(at({1.0f, 0}), kBlack);
  EXPECT_EQ(at({-1.0f, 0}), kBlack);
}

// A sprite that holds its angle is drawn turned once and then copied: the first frame, the
// frame that keeps it and the frames copied from it must all show the same thing.
TEST_F(RenderTest, TurnedSpritesLookTheSameWhenTheirTurnIsKept) {
  struct Probe {
    Vec3 at;
    unsigned seen;
  };
  struct Case {
    const char* what;
    const char* art;
    float angle;
    bool flipX;
    unsigned tint;
    std::vector<Probe> probes;
  };
  const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
  const Case cases[] = {
      {"stick standing", "stick", 90, false, 0xffffffffu,
       {{{0, 1.2f}, kGreen}, {{0, -1.2f}, kGreen}, {{1.2f, 0}, kBlack}, {{-1.2f, 0}, kBlack}}},
      {"stick at 30 degrees", "stick", 30, false, 0xffffffffu,
       {{{1.2f * c30, 1.2f * s30}, kGreen},
        {{-1.2f * c30, -1.2f * s30}, kGreen},
        {{-1.2f * s30, 1.2f * c30}, kBlack},
        {{1.2f, 0}, kBlack}}},
      // 150 degrees: the red half (left, upright) comes round to the lower right.
      {"halves nearly upside down", "halves", 150, false, 0xffffffffu,
       {{{0.433f, -0.25f}, kRed}, {{-0.433f, 0.25f}, kBlue}}},
      {"halves nearly upside down, flipped", "halves", 150, true, 0xffffffffu,
       {{{0.433f, -0.25f}, kBlue}, {{-0.433f, 0.25f}, kRed}}},
      {"halves standing, tinted green", "halves", 90, false, 0x00ff00ffu,
       {{{0, -0.5f}, kBlack}, {{0, 0.5f}, kBlack}, {{0.9f, 0}, kBlack}}},
  };
  for (const Case& c : cases) {
    fresh();
    GameObject& o = sprite("o", c.art);
    o.transform().setLocalEuler({0, 0, c.angle});
    o.get<SpriteRenderer>().setFlipX(c.flipX);
    o.get<SpriteRenderer>().setColor(c.tint);
    for (int frame = 1; frame <= 4; ++frame) {
      drawFrame();
      for (const Probe& p : c.probes)
        EXPECT_EQ(at(p.at), p.seen) << c.what << ", frame " << frame << ", at " << p.at.x << ' ' << p.at.y;
      const auto& st = target_->renderer().stats();
      EXPECT_EQ(st.turnedMade, frame == 2 ? 1 : 0) << c.what << ", frame " << frame;
      if (frame >= 3) {
        EXPECT_EQ(st.turnedKept, 1) << c.what;
      }
    }
  }
}

TEST_F(RenderTest, SeeThroughTurnedArtBlendsOnceThroughItsKeptTexture) {
  sprite("under", "red", {}, 0).transform().setLocalScale({3, 3, 1});
  GameObject& glass = sprite("glass", "glass", {}, 1);  // half see-through blue
  glass.transform().setLocalEuler({0, 0, 45});
  for (int frame = 1; frame <= 3; ++frame) {
    drawFrame();
    const unsigned p = at({0, 0});
    EXPECT_NEAR(static_cast<int>(p >> 24), 128, 3) << "red, frame " << frame;
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xffu), 128, 3) << "blue, frame " << frame;  // not darkened twice
  }
  EXPECT_EQ(target_->renderer().stats().turned, 1);
}

TEST_F(RenderTest, TurningSpritesKeepABoundedNumberOfTextures) {
  GameObject& o = sprite("stick", "stick");
  // Turning a little every frame, as a tween does: nothing is kept, it is simply drawn.
  int made = 0;
  for (int frame = 0; frame < 200; ++frame) {
    o.transform().setLocalEuler({0, 0, 10.0f + static_cast<float>(frame)});
    drawFrame();
    made += target_->renderer().stats().turnedMade;
  }
  EXPECT_EQ(made, 0);
  EXPECT_EQ(at({1.2f * std::cos(3.665f), 1.2f * std::sin(3.665f)}), kGreen);  // 210 degrees

  // Three sticks holding each of many angles a moment: each is kept, but never more than the
  // budget allows.
  GameObject& o2 = sprite("stick2", "stick", {0, 2});
  GameObject& o3 = sprite("stick3", "stick", {0, -2});
  int most = 0;
  for (int step = 0; step < static_cast<int>(Renderer::kTurnedMaxTextures); ++step) {
    const float angle = static_cast<float>(step) * 1.5f;
    o.transform().setLocalEuler({0, 0, angle});
    o2.transform().setLocalEuler({0, 0, angle + 0.5f});
    o3.transform().setLocalEuler({0, 0, angle + 1.0f});
    for (int i = 0; i < 3; ++i) {
      drawFrame();
      most = std::max(most, target_->renderer().stats().turnedKept);
    }
  }
  EXPECT_LE(most, static_cast<int>(Renderer::kTurnedMaxTextures));
  EXPECT_EQ(most, static_cast<int>(Renderer::kTurnedMaxTextures));
}

TEST_F(RenderTest, FlipPivotTintAndScaleShapeTheQuad) {
  GameObject& o = sprite("h", "halves");  // 2 x 1 units: red left half, blue right half
  auto& r = o.get<SpriteRenderer>();
  drawFrame();
  EXPECT_EQ(at({-0.5f, 0}), kRed);
  EXPECT_EQ(at({0.5f, 0}), kBlue);

  r.setFlipX(true);
  drawFrame();
  EXPECT_EQ(at({-0.5f, 0}), kBlue);
  EXPECT_EQ(at({0.5f, 0}), kRed);

  r.setFlipX(false);
  r.setPivot({0, 0, 0});  // the object's position is now the sprite's bottom-left corner
  drawFrame();
  EXPECT_EQ(at({0.5f, 0.5f}), kRed);
  EXPECT_EQ(at({1.5f, 0.5f}), kBlue);
  EXPECT_EQ(at({-0.5f, 0.5f}), kBlack);
  EXPECT_EQ(at({0.5f, -0.5f}), kBlack);

  r.setColor(0x00ff00ffu);  // a green tint keeps the green channel only: red goes black
  drawFrame();
  EXPECT_EQ(at({0.5f, 0.5f}), kBlack);

  r.setColor(0xffffffffu);
  o.transform().setLocalScale({2, 2, 1});
  drawFrame();
  EXPECT_EQ(at({2.5f, 1.5f}), kBlue);
  EXPECT_EQ(at({1.5f, 1.5f}), kRed);
}

TEST_F(RenderTest, ASpriteManyScreensLargeCoversTheScreenTurnedOrNot) {
  // Far past what SDL's software triangles take (it was left unfilled, or crashed), and far
  // past the texture size art is capped at (drawn magnified, cut to the view first): each is
  // drawn whole, its halves where they belong.
  for (const float turn : {30.0f, 0.0f}) {
    for (const float scale : {40.0f, 100.0f}) {
      SCOPED_TRACE(testing::Message() << "turned " << turn << ", scale " << scale);
      GameObject& o = sprite("big", "halves");  // red left half, blue right half
      o.transform().setLocalScale({scale, scale, 1});
      o.transform().setLocalEuler({0, 0, turn});
      drawFrame();
      // The line between the halves runs through the centre, turned with the sprite.
      EXPECT_EQ(at({-2, 0, 0}), kRed);
      EXPECT_EQ(at({2, 0, 0}), kBlue);
      if (turn == 0) {
        EXPECT_EQ(target_->pixel(0, 0), kRed);
        EXPECT_EQ(target_->pixel(kWidth - 1, kSize - 1), kBlue);
        // Within about a pixel of the magnified texture (ten of the screen's) of the centre.
        EXPECT_EQ(at({-0.3f, 0, 0}), kRed);
        EXPECT_EQ(at({0.3f, 0, 0}), kBlue);
      }
      o.setActive(false);
    }
  }
}

TEST_F(RenderTest, HiddenOrInactiveSpritesAreNotDrawn) {
  GameObject& parent = engine_->create("parent");
  GameObject& child = sprite("child", "red", {1, 0});
  child.transform().setParent(&parent, false);
  GameObject& hidden = sprite("hidden", "blue", {-1, 0});
  hidden.get<SpriteRenderer>().setVisible(false);
  drawFrame();
  EXPECT_EQ(at({1, 0}), kRed);
  EXPECT_EQ(at({-1, 0}), kBlack);

  parent.setActive(false);
  drawFrame();
  EXPECT_EQ(at({1, 0}), kBlack);
}

TEST_F(RenderTest, TextAppearsInsideItsAreaWithItsOutline) {
  GameObject& o = engine_->create("label");
  auto t = o.add<TextMesh>();
  t->setText("HH");
  t->size = 1;  // capitals one unit high: 40 px
  t->color = kRed;
  t->outline = 0;
  drawFrame();
  auto count = [&](unsigned colour, float x0, float x1, float y0, float y1) {
    int n = 0;
    for (float y = y0; y <= y1; y += 0.05f)
      for (float x = x0; x <= x1; x += 0.05f) n += at({x, y}) == colour;
    return n;
  };
  EXPECT_GT(count(kRed, -1.5f, 1.5f, -0.45f, 0.45f), 100);  // the capitals, centred on the object
  EXPECT_EQ(count(kRed, -4, 4, 0.7f, 3), 0);                // nothing above them
  EXPECT_EQ(count(kRed, -4, 4, -3, -0.7f), 0);              // nor below
  EXPECT_EQ(count(0xffffffffu, -4, 4, -1, 1), 0);

  t->outline = 0xffffffffu;
  drawFrame();
  EXPECT_GT(count(0xffffffffu, -1.6f, 1.6f, -0.6f, 0.6f), 20);
  EXPECT_GT(count(kRed, -1.5f, 1.5f, -0.45f, 0.45f), 100);
  EXPECT_EQ(target_->renderer().stats().texts, 1);
}

TEST_F(RenderTest, TextInEveryScriptIsCentredOnItsObject) {
  // Capitals, or Devanagari and Bengali from headline to baseline, one unit high (40 px) and
  // centred on the object, with an outline or without.
  GameObject& o = engine_->create("label");
  auto t = o.add<TextMesh>();
  t->size = 1;
  t->color = kRed;
  for (const char* text : {"HH", "कक", "কক"}) {
    for (unsigned outline : {0u, 0xffffffffu}) {
      SCOPED_TRACE(std::string(text) + (outline ? " outlined" : ""));
      t->setText(text);
      t->outline = outline;
      drawFrame();
      int top = kSize, bottom = -1;
      for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kWidth; ++col)
          if (target_->pixel(col, row) == kRed) {
            top = std::min(top, row);
            bottom = std::max(bottom, row);
          }
      EXPECT_NEAR(bottom - top + 1, 40, 2);
      EXPECT_NEAR(top + bottom + 1, kSize, 2);  // the middle on the object's row
    }
  }
}

TEST_F(RenderTest, ACountdownKeepsOnlyItsRecentNumbers) {
  // A timer showing a new number each second for a whole catch game: the numbers it has left
  // behind go within a few seconds, so its texts never add up.
  GameObject& o = engine_->create("timer");
  auto t = o.add<TextMesh>();
  t->size = 1;
  t->color = kRed;
  t->outline = 0;
  std::size_t oneNumber = 0, most = 0;
  for (int second = 90; second >= 0; --second) {
    t->setText(std::to_string(second % 10) + std::to_string(second % 10));  // the same width
    for (int frame = 0; frame < 60; ++frame) {
      drawFrame();
      most = std::max(most, target_->renderer().textBytes());
    }
    if (second == 90) oneNumber = target_->renderer().textBytes();
  }
  ASSERT_GT(oneNumber, 0u);
  EXPECT_LE(most, 4 * oneNumber);  // the shown number and the few before it
  int red = 0;  // the last number still drawn
  for (float x = -1.5f; x <= 1.5f; x += 0.05f) red += at({x, 0}) == kRed;
  EXPECT_GT(red, 5);
}

TEST_F(RenderTest, LeftAlignedTextStartsAtTheObject) {
  GameObject& o = engine_->create("label");
  o.transform().setLocalPosition({-3, 0, 0});
  auto t = o.add<TextMesh>();
  t->setText("HHH");
  t->size = 1;
  t->color = kRed;
  t->outline = 0;
  t->align = TextAlign::Left;
  drawFrame();
  bool leftOfStart = false, rightOfStart = false;
  for (float x = -4.5f; x < -3.1f; x += 0.05f) leftOfStart |= at({x, 0}) == kRed;
  for (float x = -2.9f; x < -1; x += 0.05f) rightOfStart |= at({x, 0}) == kRed;
  EXPECT_FALSE(leftOfStart);
  EXPECT_TRUE(rightOfStart);
}

TEST_F(RenderTest, ParticlesAreDrawnAsDotsOfTheirColour) {
  GameObject& o = engine_->create("p_btn_1");
  o.transform().setLocalPosition({1, 1, 0});
  auto p = o.add<ParticleEffect>();
  p->settings.burst = 10;
  p->settings.speed = 0;  // they stay where they were emitted
  p->settings.size = p->settings.endSize = 1;
  p->settings.color = p->settings.endColor = kGreen;
  p->play();
  drawFrame();
  EXPECT_EQ(at({1, 1}), kGreen);
  EXPECT_EQ(at({1.45f, 1.45f}), kBlack);  // round, not square
  EXPECT_EQ(at({0, 0}), kBlack);
  EXPECT_EQ(target_->renderer().stats().particles, 10);
}

TEST_F(RenderTest, ArtIsRasterisedAgainSharpWhenItGrows) {
  GameObject& o = sprite("r", "red");
  drawFrame();
  const auto small = target_->renderer().spriteTextureSize("red");
  ASSERT_TRUE(small);
  EXPECT_GE(small->first, 40);  // drawn 40 px wide: never blurred up from less
  EXPECT_LE(small->first, 48);

  o.transform().setLocalScale({2, 2, 1});
  drawFrame();
  const auto big = target_->renderer().spriteTextureSize("red");
  ASSERT_TRUE(big);
  EXPECT_GE(big->first, 2 * small->first - 2);
  EXPECT_LE(big->first, 2 * small->first + 2);
  EXPECT_EQ(target_->renderer().stats().rasterised, 1);

  // Back to the first size: the cache still has that texture.
  o.transform().setLocalScale({1, 1, 1});
  drawFrame();
  EXPECT_EQ(target_->renderer().stats().rasterised, 0);
  EXPECT_EQ(target_->renderer().spriteTextureSize("red"), small);

  // Spinning about y narrows the quad, not the texture: no new rasterising.
  o.transform().setLocalEuler({0, 70, 0});
  drawFrame();
  EXPECT_EQ(target_->renderer().stats().rasterised, 0);
}

TEST_F(RenderTest, AStillSpriteStaysPutWhenItsTextureSettles) {
  // Standing still for a few frames, art gets a texture of exactly its drawn size: the
  // player must not see it shift or change.
  GameObject& o = sprite("h", "halves", {0.3f, 0.2f});
  o.transform().setLocalScale({0.73f, 0.73f, 1});
  struct Edges {
    int left = -1, boundary = -1, right = -1;
  };
  auto edges = [&] {
    Edges e;
    const int y = static_cast<int>(kSize / 2 - 0.2f * kSize / 10);
    for (int x = 0; x < kWidth; ++x) {
      const unsigned p = target_->pixel(x, y);
      if (p != kBlack && e.left < 0) e.left = x;
      if (p == kBlue && e.boundary < 0) e.boundary = x;
      if (p != kBlack) e.right = x;
    }
    return e;
  };
  drawFrame();
  const Edges first = edges();
  int made = 0;
  for (int i = 0; i < 6; ++i) {
    drawFrame();
    made += target_->renderer().stats().rasterised;
  }
  const Edges later = edges();
  EXPECT_EQ(made, 1);  // the settled texture, once
  EXPECT_NEAR(later.left, first.left, 1);
  EXPECT_NEAR(later.boundary, first.boundary, 1);
  EXPECT_NEAR(later.right, first.right, 1);
  EXPECT_NEAR(first.right - first.left, 0.73 * 2 * kSize / 10, 2);
}

TEST_F(RenderTest, ABackdropLargerThanTheScreenIsCopiedPixelForPixelAtEveryPhoneSize) {
  // Its part on screen is made at the size it is drawn at and copied as it is: a screenful
  // resampled every frame would take most of a frame at a phone's size. The picture is the
  // backdrop where the camera puts it, to within a pixel: every pixel lying a pixel or more
  // inside a cell of the art has that cell's colour.
  const std::pair<int, int> sizes[] = {{540, 960}, {720, 1280}, {1060, 1884}, {1080, 1920}, {1080, 2340}, {1440, 3120}};
  for (const auto& [w, h] : sizes) {
    const std::string what = std::to_string(w) + "x" + std::to_string(h);
    fresh();
    target_ = std::make_unique<OffscreenRenderer>(*assets_, Settings{}, w, h);
    sprite("Background", "wall");
    for (int i = 0; i < 4; ++i) drawFrame();
    const auto& stats = target_->renderer().stats();
    EXPECT_EQ(stats.resampled, 0) << what;
    EXPECT_EQ(stats.rasterised, 0) << what;  // made once, in the first frame
    const Camera::View view = Camera::viewFor(w, h);
    ASSERT_EQ(view.rect.w, w) << what;  // phones: the stage fills the screen
    ASSERT_EQ(view.rect.h, h) << what;
    // The art's pixel under a screen point (the old quad's float corners, kept exactly).
    auto cellAt = [&](float x, float y) {
      const float u = ((x - static_cast<float>(w) / 2) / view.ppu + kWallW / 200.0f) * 100;
      const float v = ((y - static_cast<float>(h) / 2) / view.ppu + kWallH / 200.0f) * 100;
      return std::pair{static_cast<int>(std::floor(u / kCell)), static_cast<int>(std::floor(v / kCell))};
    };
    int checked = 0, wrong = 0;
    for (int y = 1; y + 1 < h; y += 3) {
      for (int x = 1; x + 1 < w; x += 3) {
        const auto cell = cellAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        // The pixel's square grown by a pixel each way lies in one cell.
        if (cellAt(static_cast<float>(x) - 1, static_cast<float>(y) - 1) != cell ||
            cellAt(static_cast<float>(x) + 2, static_cast<float>(y) + 2) != cell)
          continue;
        ++checked;
        const unsigned want = std::stoul(cellColour(cell.first, cell.second).substr(1), nullptr, 16) << 8 | 0xffu;
        const unsigned got = target_->pixel(x, y);
        bool near = true;
        for (int shift = 8; shift < 32; shift += 8)
          near = near && std::abs(static_cast<int>((got >> shift) & 0xffu) - static_cast<int>((want >> shift) & 0xffu)) <= 2;
        if (!near && ++wrong <= 3)
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << got << ", the art's " << want;
      }
    }
    EXPECT_GT(checked, w * h / 20) << what;
    EXPECT_EQ(wrong, 0) << what;
  }
}

TEST_F(RenderTest, DrawingOnlyWhatChangedDrawsTheSamePictureWhateverChanges) {
  // Beside the renderer that draws again only where something changed, one drawing every
  // item every frame: each frame's pictures must be the same, pixel for pixel.
  OffscreenRenderer plain(*assets_, Settings{}, kWidth, kSize);
  plain.renderer().setPartialRedraw(false);
  sprite("Background", "wall");
  GameObject& red = sprite("r", "red", {0, 1}, 1);
  GameObject& label = engine_->create("label");
  label.transform().setLocalPosition({0, 2.5f, 0});
  auto text = label.add<TextMesh>();
  text->setText("Still");
  text->size = 0.4f;
  text->order = 1;
  GameObject& blue = sprite("b", "blue", {0, -1}, 2);
  GameObject& stick = sprite("s", "stick", {0, 0}, 3);  // moves every frame
  sprite("g", "glass", {0.3f, 0}, 4);                   // still, but over what moves
  float x = -1;
  auto frame = [&](const std::string& what) {
    x += 0.05f;
    if (x > 1) x = -1;
    stick.transform().setLocalPosition({x, 0, 0});
    engine_->step(1.0f / 60.0f);
    drawFrame();
    plain.draw(*engine_);
    EXPECT_TRUE(target_->samePicture(plain)) << what;
    return target_->renderer().stats();
  };
  // Its art settles at its own sizes in the first frames; then only the stick's places are drawn.
  for (int i = 0; i < 20; ++i) frame("settling");
  const auto settled = frame("settled");
  EXPECT_GT(settled.redrawnPlaces, 0);  // only where the stick was and is
  EXPECT_LT(settled.redrawnPixels, 0.4 * kWidth * kSize);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"moved", [&] { red.transform().setLocalPosition({0.2f, 1, 0}); }},
      {"scaled", [&] { red.transform().setLocalScale({1.2f, 1.2f, 1}); }},
      {"tinted", [&] { red.get<SpriteRenderer>().setColor(0xffffff80u); }},
      {"new sprite", [&] { red.get<SpriteRenderer>().setSprite("blue"); }},
      {"hidden", [&] { blue.get<SpriteRenderer>().setVisible(false); }},
      {"shown", [&] { blue.get<SpriteRenderer>().setVisible(true); }},
      {"inactive", [&] { blue.setActive(false); }},
      {"active", [&] { blue.setActive(true); }},
      {"new text", [&] { text->setText("Changed"); }},
      {"shaken", [&] { engine_->shake(blue); }},
      {"camera", [&] { engine_->camera().position.x = 0.25f; }},
  };
  for (const Change& c : changes) {
    for (int i = 0; i < 20; ++i) frame(std::string("before ") + c.what);
    c.apply();
    for (int i = 0; i < 60; ++i) frame(c.what);
  }
}

TEST_F(RenderTest, AFrameWhereNothingChangedDrawsNothing) {
  sprite("Background", "wall");
  sprite("r", "red", {0, 1}, 1);
  for (int i = 0; i < 10; ++i) drawFrame();
  EXPECT_EQ(target_->renderer().stats().redrawnPlaces, 0);
  EXPECT_EQ(target_->renderer().stats().redrawnPixels, 0);
  OffscreenRenderer plain(*assets_, Settings{}, kWidth, kSize);
  for (int i = 0; i < 10; ++i) plain.draw(*engine_);
  EXPECT_TRUE(target_->samePicture(plain));  // and the picture is still all there
}

TEST(RendererPartialRedraw, APlayDrawsTheSamePictureRedrawingOnlyWhatChangedAsDrawingAll) {
  // The main menu idle, its Play to the loading screen and station 1, and station 1 played by
  // its script: every frame drawn again only where it changed and drawn whole, on a phone and
  // on a framed screen.
  struct Run {
    const char* scene;
    std::string script;
    int w, h;
  };
  const fs::path dir = fs::temp_directory_path() / ("snack_partial_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "menu.play") << "wait 2\ntap Play\nwait 6\n";
  const Run runs[] = {
      {"MainMenu", (dir / "menu.play").string(), 180, 320},
      {"Scene1", SNACK_SOURCE_DIR "/assets/plays/Scene1.play", 180, 320},
      {"Scene1", SNACK_SOURCE_DIR "/assets/plays/Scene1.play", 320, 240},
  };
  for (const Run& run : runs) {
    const std::string what = std::string(run.scene) + " at " + std::to_string(run.w) + "x" + std::to_string(run.h);
    Options options;
    options.headless = true;
    options.scene = run.scene;
    options.script = run.script;
    options.assets = SNACK_SOURCE_DIR "/assets";
    options.dataDir = dir / "data";
    GameSetup setup;
    prepareGame(options, setup);
    RunEngine engineRun(options);
    MemoryStoredInts prefs;
    Engine::Services services;
    services.prefs = &prefs;
    Engine& engine = engineRun.start(setup, services);
    engine.camera().viewportW = run.w;
    engine.camera().viewportH = run.h;
    startGame(options, setup, engine);
    ScriptRunner runner(engine, std::move(*setup.script), options.frameTime(), [](const std::string&) {});
    OffscreenRenderer partial(setup.assets, Settings{}, run.w, run.h), plain(setup.assets, Settings{}, run.w, run.h);
    plain.renderer().setPartialRedraw(false);
    int frames = 0, inPlaces = 0, differ = 0;
    // Screenshot-size runs are short: the play up to 20 s is every kind of change it makes.
    while (engine.time() < 20 && runner.stepFrame()) {
      partial.draw(engine);
      plain.draw(engine);
      if (!partial.samePicture(plain) && ++differ <= 3)
        ADD_FAILURE() << what << ": the pictures differ at " << engine.time() << " s";
      ++frames;
      const auto& stats = partial.renderer().stats();
      inPlaces += stats.redrawnPlaces > 0 || stats.redrawnPixels == 0;
    }
    EXPECT_EQ(differ, 0) << what;
    EXPECT_GT(inPlaces, frames / 2) << what;  // most frames draw only a few places, or none
    engineRun.stop();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(RendererLayer, ThePulsingPlayButtonIsDrawnFromAFewSizesMadeOnce) {
  // The main menu's Play button pulses for as long as the menu shows: its sizes are made in
  // its first pulses and kept, never made again at each end of the pulse.
  const fs::path dir = fs::temp_directory_path() / ("snack_pulse_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "idle.play") << "wait 12\n";
  Options options;
  options.headless = true;
  options.scene = "MainMenu";
  options.script = dir / "idle.play";
  options.assets = SNACK_SOURCE_DIR "/assets";
  options.dataDir = dir / "data";
  options.screenWidth = 540;
  options.screenHeight = 960;
  GameSetup setup;
  prepareGame(options, setup);
  RunEngine engineRun(options);
  MemoryStoredInts prefs;
  Engine::Services services;
  services.prefs = &prefs;
  Engine& engine = engineRun.start(setup, services);
  startGame(options, setup, engine);
  ScriptRunner runner(engine, std::move(*setup.script), options.frameTime(), [](const std::string&) {});
  OffscreenRenderer target(setup.assets, Settings{}, 540, 960);
  int early = 0, late = 0;
  std::size_t most = 0;
  while (runner.stepFrame()) {
    target.draw(engine);
    (engine.time() < 4 ? early : late) += target.renderer().stats().rasterised;
    most = std::max(most, target.renderer().spriteTextures("btn_play"));
  }
  EXPECT_EQ(late, 0);  // eight seconds, sixteen pulses: nothing made
  EXPECT_LE(most, 6u);
  EXPECT_LE(early, 30);  // the menu's art, then the pulse's few sizes
  engineRun.stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(RenderTest, AdvertCardCoversTheGameAndItsCloseComesAfterFiveSeconds) {
  sprite("r", "red");
  SimulatedAdSdk ads(AdMode::Ready);  // not the engine's: nothing takes the advert away
  ads.show("video");
  const AdCardLayout l = adCardLayout(kWidth, kSize);
  // A corner of the close control, clear of the figure drawn in it.
  const int cx = static_cast<int>(l.control.x) + 2, cy = static_cast<int>(l.control.y) + 2;
  target_->draw(*engine_, &ads);
  EXPECT_EQ(target_->pixel(kWidth / 2, kSize / 2 + kSize / 8), 0xfff6e8ffu);  // the card, over the sprite
  const unsigned greyed = target_->pixel(cx, cy);
  EXPECT_EQ(adControlAt(ads.showing()[0], 4.9, kWidth, kSize, l.control.x + 1, l.control.y + 1),
            AdControl::None);

  for (int i = 0; i < 300; ++i) engine_->step(1.0f / 60.0f);
  target_->draw(*engine_, &ads);
  EXPECT_NE(target_->pixel(cx, cy), greyed);  // now lit: it can be used
  EXPECT_EQ(adControlAt(ads.showing()[0], 5.0, kWidth, kSize, l.control.x + 1, l.control.y + 1),
            AdControl::Close);
  EXPECT_EQ(adControlAt(ads.showing()[0], 5.0, kWidth, kSize, 1, 1), AdControl::None);  // outside it

  const SimulatedAdSdk::Showing rewarded{"rewardedVideo", true};
  EXPECT_EQ(adControlAt(rewarded, 0, kWidth, kSize, l.control.x + 1, l.control.y + 1), AdControl::Skip);

  ads.deliver();  // the advert ends: the game shows again
  target_->draw(*engine_, &ads);
  EXPECT_EQ(at({0, 0}), kRed);
}

TEST_F(RenderTest, SpriteWithoutArtIsSkippedWithOneWarning) {
  assets_->addSprite("ghost", 1, 1);  // known by size only, no file
  sprite("g", "ghost");
  sprite("r", "red", {2, 0});
  for (int i = 0; i < 3; ++i) drawFrame();
  EXPECT_EQ(at({2, 0}), kRed);
  ASSERT_EQ(log_.warnings.size(), 1u);
  EXPECT_NE(log_.warnings[0].find("ghost"), std::string::npos);
}

TEST(Quad, OnlyFiniteCornersEnclosingSomeAreaReachSdl) {
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    const char* what;
    std::vector<SDL_FPoint> c;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"upright", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {"mirrored", {{10, 0}, {0, 0}, {0, 10}, {10, 10}}, true},
      {"turned", {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, true},
      {"a long sliver", {{0, 0}, {4000, 0}, {4000, 0.01f}, {0, 0.01f}}, true},
      {"far off screen but held", {{-1e6f, -1e6f}, {1e6f, -1e6f}, {1e6f, 1e6f}, {-1e6f, 1e6f}}, true},
      {"a NaN corner", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, false},
      {"all NaN", {{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}}, false},
      {"an infinite corner", {{0, 0}, {inf, 0}, {inf, 10}, {0, 10}}, false},
      {"past what floats hold in pixels", {{0, 0}, {3e7f, 0}, {3e7f, 10}, {0, 10}}, false},
      {"no width", {{5, 0}, {5, 0}, {5, 10}, {5, 10}}, false},
      {"a point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, false},
      {"on one line", {{0, 0}, {5, 5}, {10, 10}, {2, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawableQuad(c.c.data()), c.drawn);
  }
}

TEST_F(RenderTest, MissingFontFailsNamingThePathTried) {
  Settings s;
  s.fontPath = "/nonexistent/fonts/Missing-Bold.ttf";
  try {
    OffscreenRenderer r(*assets_, s, 16, 16);
    FAIL() << "a missing font must stop the renderer";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/fonts/Missing-Bold.ttf"), std::string::npos)
        << e.what();
  }
}

TEST_F(RenderTest, ScreenshotIsAPngOfTheFrame) {
  sprite("r", "red");
  const fs::path file = dir_ / "shot.png";
  renderToPng(*engine_, *assets_, Settings{}, 90, 160, file.string());
  std::ifstream in(file, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_THROW(renderToPng(*engine_, *assets_, Settings{}, 9, 16, (dir_ / "no/such/dir/x.png").string()),
               std::runtime_error);
}

}  // namespace
}  // namespace snack
