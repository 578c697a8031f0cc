// The rasteriser: a drawing made at its steps, at exact sizes, only a part of it, and in bands
// that come out as the whole would.
#include "platform/sdl/rasteriser.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace snack {
namespace {

namespace fs = std::filesystem;

// Four stripes, top to bottom: red, blue, green, black.
constexpr const char* kStripes =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"25\" fill=\"#ff0000\"/>"
    "<rect x=\"0\" y=\"25\" width=\"100\" height=\"25\" fill=\"#0000ff\"/>"
    "<rect x=\"0\" y=\"50\" width=\"100\" height=\"25\" fill=\"#00ff00\"/>"
    "<rect x=\"0\" y=\"75\" width=\"100\" height=\"25\" fill=\"#000000\"/></svg>\n";

/// The pixel at (x, y) as 0xRRGGBBAA, whatever the surface's layout.
std::uint32_t pixel(SDL_Surface* s, int x, int y) {
  std::uint32_t raw = 0;
  std::memcpy(&raw, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  SDL_GetRGBA(raw, s->format, &r, &g, &b, &a);
  return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

bool samePixels(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (pixel(a, x, y) != pixel(b, x, y)) return false;
  return true;
}

class Rasteriser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("snack_rasteriser_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "stripes.svg") << kStripes;
    std::ofstream(dir_ / "plain.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10\" height=\"10\"/></svg>";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  SpriteArt stripes() const { return {false, 100, 100, dir_ / "stripes.svg"}; }
  fs::path dir_;
};

TEST_F(Rasteriser, ADrawingIsMadeAtItsStepOrItsExactSize) {
  struct Case {
    int bucket;
    std::pair<int, int> exact;
    int w, h;
  };
  for (const Case& c : {Case{0, {0, 0}, 100, 100}, Case{4, {0, 0}, 200, 200}, Case{-4, {0, 0}, 50, 50},
                        Case{0, {37, 37}, 37, 37}, Case{0, {80, 40}, 80, 40}}) {
    SCOPED_TRACE(std::to_string(c.bucket) + " " + std::to_string(c.exact.first) + "x" + std::to_string(c.exact.second));
    EXPECT_EQ(fullSize(100, 100, c.bucket, c.exact), std::pair(c.w, c.h));
    SurfaceHandle s = rasteriseSurface(stripes(), c.bucket, c.exact, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, c.w);
    EXPECT_EQ(s->h, c.h);
    // Squashed or not, the stripes keep their places.
    EXPECT_EQ(pixel(s.get(), c.w / 2, c.h / 8), 0xff0000ffu);
    EXPECT_EQ(pixel(s.get(), c.w / 2, c.h * 7 / 8), 0x000000ffu);
  }
}

TEST_F(Rasteriser, ACropIsOnlyThatPartAtTheExactSize) {
  // The second stripe of the drawing made 200 x 200: 200 x 50 of blue.
  SurfaceHandle s = rasteriseSurface(stripes(), 0, {200, 200}, {0, 50, 200, 50});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 200);
  EXPECT_EQ(s->h, 50);
  EXPECT_EQ(pixel(s.get(), 0, 0), 0x0000ffffu);
  EXPECT_EQ(pixel(s.get(), 199, 49), 0x0000ffffu);
  // A drawing without a viewBox or size to crop by comes whole.
  SurfaceHandle whole = rasteriseSurface({false, 10, 10, dir_ / "plain.svg"}, 0, {20, 20}, {0, 0, 10, 10});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->w, 20);
  EXPECT_EQ(drawRows("<svg><rect/></svg>", {20, 20}, {0, 0, 20, 10}), nullptr);
}

TEST_F(Rasteriser, BandsComeOutAsTheWholePictureWould) {
  for (const Crop crop : {Crop{}, Crop{40, 100, 360, 300}}) {
    SCOPED_TRACE(crop.w);
    SurfaceHandle banded = rasteriseInBands(stripes(), 0, {400, 400}, crop);
    SurfaceHandle whole = rasteriseSurface(stripes(), 0, {400, 400}, crop);
    ASSERT_TRUE(banded);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(samePixels(banded.get(), whole.get()));
  }
  // Small art, a PNG, or a drawing that cannot be cut: the caller makes it whole.
  EXPECT_EQ(rasteriseInBands(stripes(), 0, {100, 100}, {}), nullptr);
  EXPECT_EQ(rasteriseInBands({true, 400, 400, dir_ / "stripes.svg"}, 0, {400, 400}, {}), nullptr);
  EXPECT_EQ(rasteriseInBands({false, 400, 400, dir_ / "plain.svg"}, 0, {400, 400}, {}), nullptr);
}

TEST_F(Rasteriser, ArtThatCannotBeReadGivesNoPicture) {
  EXPECT_EQ(rasteriseSurface({false, 100, 100, dir_ / "missing.svg"}, 0, {0, 0}, {}), nullptr);
  EXPECT_EQ(rasteriseSurface({true, 100, 100, dir_ / "missing.png"}, 0, {0, 0}, {}), nullptr);
  EXPECT_EQ(finishRaster(nullptr).surface, nullptr);
}

TEST_F(Rasteriser, APictureIsReadyForATextureWithItsOpaqueRows) {
  // Opaque from top to bottom but for a clear top quarter.
  std::ofstream(dir_ / "half.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                                      "<rect x=\"0\" y=\"25\" width=\"100\" height=\"75\" fill=\"#00ff00\"/></svg>";
  const Raster r = finishRaster(rasteriseSurface({false, 100, 100, dir_ / "half.svg"}, 0, {0, 0}, {}));
  ASSERT_TRUE(r.surface);
  EXPECT_EQ(r.rows, std::pair(25, 100));
  EXPECT_TRUE(r.argb);
}

TEST_F(Rasteriser, RowsAreCopiedOnlyFromABandOfTheSameWidth) {
  SurfaceHandle whole{SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_RGBA32)};
  SurfaceHandle band{SDL_CreateRGBSurfaceWithFormat(0, 10, 3, 32, SDL_PIXELFORMAT_RGBA32)};
  SurfaceHandle narrow{SDL_CreateRGBSurfaceWithFormat(0, 9, 3, 32, SDL_PIXELFORMAT_RGBA32)};
  SDL_FillRect(band.get(), nullptr, SDL_MapRGBA(band->format, 1, 2, 3, 255));
  ASSERT_TRUE(copyRows(whole.get(), band.get(), 7));
  EXPECT_EQ(pixel(whole.get(), 9, 9), 0x010203ffu);
  EXPECT_EQ(pixel(whole.get(), 9, 6), 0u);
  EXPECT_FALSE(copyRows(whole.get(), narrow.get(), 0));
  EXPECT_FALSE(copyRows(whole.get(), nullptr, 0));
}

}  // namespace
}  // namespace snack
