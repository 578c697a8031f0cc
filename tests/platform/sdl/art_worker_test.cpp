// The sprite cache's worker: jobs in, pictures out, in the order asked; on a thread, or a
// slice at a time on the caller's.
#include "platform/sdl/art_worker.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace snack {
namespace {

namespace fs = std::filesystem;

class ArtWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("snack_art_worker_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "red.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                                       "viewBox=\"0 0 100 100\"><rect width=\"100\" height=\"100\" fill=\"red\"/></svg>";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ArtJob job(const std::string& sprite, std::pair<int, int> exact, bool prepared = false) const {
    return {sprite, {false, 100, 100, dir_ / (sprite == "missing" ? "missing.svg" : "red.svg")}, 0, exact, {}, prepared};
  }
  static std::vector<ArtDone> take(ArtWorker& w) {
    std::vector<ArtDone> out;
    w.withDone([&](std::vector<ArtDone>& ready) { out.swap(ready); });
    return out;
  }
  static std::vector<std::string> names(const std::vector<ArtDone>& done) {
    std::vector<std::string> out;
    for (const ArtDone& d : done) out.push_back(d.job.sprite);
    return out;
  }
  fs::path dir_;
};

TEST_F(ArtWorkerTest, OnItsThreadEveryJobComesOutAsAPictureOfItsSize) {
  ArtWorker w;
  w.ask(job("a", {50, 50}));
  w.ask(job("missing", {50, 50}));
  EXPECT_EQ(w.replacePrepared({job("b", {64, 64}, true)}), 0u);
  w.waitIdle();
  std::vector<ArtDone> done = take(w);
  ASSERT_EQ(done.size(), 3u);
  for (const ArtDone& d : done) {
    SCOPED_TRACE(d.job.sprite);
    if (d.job.sprite == "missing") {
      EXPECT_EQ(d.raster.surface, nullptr);  // the frame that draws it tells
      continue;
    }
    ASSERT_TRUE(d.raster.surface);
    EXPECT_EQ(std::pair(d.raster.surface->w, d.raster.surface->h), d.job.exact);
    EXPECT_EQ(d.raster.rows, std::pair(0, d.job.exact.second));  // opaque throughout
  }
}

TEST_F(ArtWorkerTest, AFramesAsksComeBeforePreparedArtAndANewListReplacesTheOld) {
  ArtWorker w;
  w.setSlice(1.0);  // no thread: the queue stands still between the calls
  EXPECT_EQ(w.replacePrepared({job("p1", {8, 8}, true), job("p2", {8, 8}, true)}), 0u);
  w.ask(job("asked1", {8, 8}));
  w.ask(job("asked2", {8, 8}));
  // The prepared list not started is replaced: neither of the two is made.
  EXPECT_EQ(w.replacePrepared({job("p3", {8, 8}, true)}), 2u);
  w.waitIdle();  // with a slice: all made now
  EXPECT_EQ(names(take(w)), (std::vector<std::string>{"asked2", "asked1", "p3"}));
  w.waitIdle();
  EXPECT_TRUE(take(w).empty());
}

TEST_F(ArtWorkerTest, InSlicesALargePictureIsDrawnInBandsOverSeveralCallsAsTheWholeWouldBe) {
  ArtWorker w;
  w.setSlice(1e-9);  // a band of rows each call
  w.ask(job("big", {400, 400}));
  int calls = 0;
  std::vector<ArtDone> done;
  while (done.empty() && calls < 100) {
    w.workSlice(false);
    ++calls;
    done = take(w);
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_GT(calls, 1);
  EXPECT_LE(calls, 16);  // at least a sixteenth of its rows a call
  const Raster whole = finishRaster(rasteriseSurface(job("big", {400, 400}).art, 0, {400, 400}, {}));
  SDL_Surface* got = done[0].raster.surface.get();
  ASSERT_TRUE(got);
  ASSERT_EQ(got->w, 400);
  ASSERT_EQ(got->h, 400);
  for (int y = 0; y < 400; ++y)
    ASSERT_EQ(std::memcmp(static_cast<const char*>(got->pixels) + y * got->pitch,
                          static_cast<const char*>(whole.surface->pixels) + y * whole.surface->pitch, 400 * 4),
              0)
        << "row " << y;
  EXPECT_EQ(done[0].raster.rows, whole.rows);
  // A small picture is made whole in one call, however short the slice.
  w.ask(job("small", {20, 20}));
  w.workSlice(false);
  EXPECT_EQ(names(take(w)), std::vector<std::string>{"small"});
}

}  // namespace
}  // namespace snack
