// The asset catalogue, SVG sizes and WAV lengths.
#include "platform/services/assets.hpp"

#include <gtest/gtest.h>

#include <iterator>

#include <fstream>

#include <cstdint>
#include <optional>
#include <string>

#include "temp_dir.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using testing_files::TempDir;

// --- asset files -------------------------------------------------------------------------

struct AssetFiles : TempDir {
  // Builds a WAV file in memory. Without an extra chunk the header takes 44 bytes. dataBytes
  // counts bytes, not samples, and declared lets the data chunk claim another size than it holds.
  static std::string wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                         std::uint32_t dataBytes, const std::string& extraChunk = {},
                         std::uint16_t format = 1, std::optional<std::uint32_t> declared = std::nullopt) {
    std::string s;
    // WAV numbers are little-endian. Shifting out the low byte first gives the same file whatever
    // the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
      s += static_cast<char>(v & 0xff);
      s += static_cast<char>(v >> 8);
    };
    s += "RIFF";
    u32(0);  // players do not trust this field, nor do we
    s += "WAVEfmt ";
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    // Bytes per second, the divisor for the length: 44100 Hz, 2 channels and 16 bits give 176400.
    u32(rate * channels * bits / 8);
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(bits);
    // Goes between the format and data chunks, so a reader has to step over it to find the
    // samples.
    s += extraChunk;
    s += "data";
    u32(declared.value_or(dataBytes));
    s += std::string(dataBytes, '\0');
    return s;
  }
};

TEST_F(AssetFiles, SvgSizeReadsTheRootElement) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::pair<float, float>> size;
  };
  const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";
  // Sizes come out in pixels at 96 to the inch, so 1in and 72pt are both 96. A viewBox gives its
  // third and fourth numbers, whatever its origin. With only width 100 and a 50 by 25 box, the
  // height follows as 100 * 25 / 50 = 50. The comment and doctype contain a ">" of their own,
  // which must not end the prolog early.
  const std::vector<Case> cases = {
      {"pixels", "<svg " + ns + " width=\"200px\" height=\"150px\"/>", std::pair{200.0f, 150.0f}},
      {"unitless, single quotes", "<svg width='64' height='32'></svg>", std::pair{64.0f, 32.0f}},
      {"prolog, comment and doctype",
       "<?xml version=\"1.0\"?>\n<!-- by hand > -->\n<!DOCTYPE svg [ <!ENTITY a \"b\"> ]>\n"
       "<svg\n  width=\"10\"\n  height=\"20\">",
       std::pair{10.0f, 20.0f}},
      {"viewBox only", "<svg " + ns + " viewBox=\"0 0 300 120\">", std::pair{300.0f, 120.0f}},
      {"viewBox with commas", "<svg viewBox=\"-5,-5,40,20\">", std::pair{40.0f, 20.0f}},
      {"percent falls back to viewBox", "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 50 60\">",
       std::pair{50.0f, 60.0f}},
      {"one length keeps the viewBox proportions", "<svg width=\"100\" viewBox=\"0 0 50 25\">",
       std::pair{100.0f, 50.0f}},
      {"absolute units", "<svg width=\"1in\" height=\"72pt\">", std::pair{96.0f, 96.0f}},
      {"namespace prefix", "<svg:svg width=\"5\" height=\"6\">", std::pair{5.0f, 6.0f}},
      {"no size at all", "<svg " + ns + ">", std::nullopt},
      {"another root", "<html width=\"5\" height=\"5\">", std::nullopt},
      {"not XML", "\x89PNG....", std::nullopt},
      {"empty viewBox", "<svg viewBox=\"0 0 0 10\">", std::nullopt},
      {"cut short", "<svg width=\"5\" height=\"6", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "a.svg", c.text);
    const auto got = svgSize(dir / "a.svg");
    // Stops the test on a mismatch, so the expected size can be dereferenced below whenever a size
    // was read.
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(got->first, c.size->first);
      EXPECT_FLOAT_EQ(got->second, c.size->second);
    }
  }
  EXPECT_FALSE(svgSize(dir / "missing.svg"));
}

TEST_F(AssetFiles, WavLengthIsDataOverBytesPerSecond) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<double> seconds;
  };
  // The odd chunk declares 3 bytes but takes 4, as RIFF pads chunks to an even length; skipping
  // just 3 would miss the data chunk. Its explicit length of 12 keeps the zero bytes in the
  // string. The truncated file declares 1000 bytes and holds 300, which at 1000 bytes per second
  // is 0.3 s. Cutting at byte 36 removes the data chunk with its header.
  const std::vector<Case> cases = {
      {"stereo 16 bit", wav(44100, 2, 16, 44100 * 4), 1.0},
      {"mono 8 bit", wav(8000, 1, 8, 2000), 0.25},
      {"float 32 bit", wav(48000, 1, 32, 48000 * 4 / 2, {}, 3), 0.5},
      {"an odd chunk before the data", wav(1000, 1, 16, 1000, std::string("LIST\x03\0\0\0abc\0", 12)), 0.5},
      {"truncated data plays what it holds", wav(1000, 1, 8, 300, {}, 1, 1000), 0.3},
      {"compressed", wav(1000, 1, 4, 100, {}, 2), std::nullopt},
      {"no sample rate", wav(0, 1, 16, 100), std::nullopt},
      {"no channels", wav(1000, 0, 16, 100), std::nullopt},
      {"not RIFF", "RIFX" + wav(1000, 1, 8, 10).substr(4), std::nullopt},
      {"no data chunk", wav(1000, 1, 8, 0).substr(0, 36), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "a.wav", c.bytes);
    const auto got = wavLength(dir / "a.wav");
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      // Both sides are computed in floating point, so a difference of a few units in the last
      // place is accepted.
      EXPECT_DOUBLE_EQ(*got, *c.seconds);
    }
  }
}

// The music travels as Ogg Vorbis: its length from the first page's rate and the last page's
// sample count, as the game's own tune and its damaged copies give it.
TEST_F(AssetFiles, AnOggClipsLengthComesFromItsFirstAndLastPages) {
  const fs::path music = fs::path(SNACK_SOURCE_DIR) / "assets" / "sounds" / "bg_music.ogg";
  std::ifstream in(music, std::ios::binary);
  const std::string tune((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(tune.size(), 4096u);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::pair<double, double>> seconds;  // at least, at most
  };
  std::string noRate = tune;
  const std::size_t rateAt = 27u + static_cast<unsigned char>(tune[26]) + 12;
  for (std::size_t i = 0; i < 4; ++i) noRate[rateAt + i] = '\0';
  const std::vector<Case> cases = {
      {"the game's tune", tune, std::pair{64.0, 64.0}},
      {"cut short: about half of it plays", tune.substr(0, tune.size() / 2), std::pair{20.0, 44.0}},
      {"not Ogg", "RIFF" + tune.substr(4), std::nullopt},
      {"no sample rate", noRate, std::nullopt},
      {"only a page header", tune.substr(0, 20), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "a.ogg", c.bytes);
    const auto got = oggLength(dir / "a.ogg");
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      EXPECT_GE(*got, c.seconds->first);
      EXPECT_LE(*got, c.seconds->second);
    }
  }
  write(dir / "sounds" / "tune.ogg", tune);
  AssetCatalogue cat(dir);
  EXPECT_EQ(cat.clipLength("tune"), 64.0);
  EXPECT_EQ(cat.clipFile("tune"), dir / "sounds" / "tune.ogg");
}

TEST_F(AssetFiles, TheCatalogueScansSpritesAndSounds) {
  write(dir / "sprites" / "bowl.svg", "<svg width=\"200\" height=\"100\"/>");
  // The IHDR of a 50 x 25 PNG.
  write(dir / "sprites" / "coin.png",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x32\0\0\0\x19\x08\x06\0\0\0", 29));
  // This PNG says 1 x 1 and the SVG of the same name 300 x 300, so the size found tells which file
  // was used. The 24 bytes end right after the height.
  write(dir / "sprites" / "both.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01", 24));
  write(dir / "sprites" / "both.svg", "<svg width=\"300\" height=\"300\"/>");
  write(dir / "sprites" / "broken.svg", "<svg>");
  write(dir / "sprites" / "notes.txt", "not a sprite");
  // 500 bytes at 2000 bytes per second make the 0.25 s expected below.
  write(dir / "sounds" / "pop.wav", wav(1000, 1, 16, 500));
  write(dir / "sounds" / "bad.wav", "nope");

  AssetCatalogue cat(dir);
  // Sprite sizes are in units of 100 pixels: 200 x 100 becomes 2 x 1, and the 50 x 25 coin 0.5 x
  // 0.25.
  EXPECT_EQ(cat.spriteSize("bowl"), (std::pair{2.0f, 1.0f}));
  EXPECT_EQ(cat.spriteSize("coin"), (std::pair{0.5f, 0.25f}));
  EXPECT_EQ(cat.spriteSize("both"), (std::pair{3.0f, 3.0f}));  // the SVG wins
  EXPECT_EQ(cat.spriteFile("both"), dir / "sprites" / "both.svg");
  EXPECT_EQ(cat.spriteSize("broken"), (std::pair{1.0f, 1.0f}));  // still usable, one unit square
  EXPECT_FALSE(cat.hasSprite("notes"));
  EXPECT_EQ(cat.clipLength("pop"), 0.25);
  EXPECT_EQ(cat.clipFile("pop"), dir / "sounds" / "pop.wav");
  // An unreadable clip stays in the catalogue with length zero, unlike an unknown name, which has
  // no length at all.
  EXPECT_TRUE(cat.hasClip("bad"));
  EXPECT_EQ(cat.clipLength("bad"), 0.0);

  // Sizes added by hand are already in units and come back undivided; clip lengths are in seconds.
  cat.addSprite("inline", 1.5f, 2.5f);
  cat.addClip("beep", 0.1);
  EXPECT_EQ(cat.spriteSize("inline"), (std::pair{1.5f, 2.5f}));
  EXPECT_FALSE(cat.spriteFile("inline"));  // in memory only
  EXPECT_EQ(cat.clipLength("beep"), 0.1);
  EXPECT_FALSE(cat.spriteSize("nothing"));
  EXPECT_FALSE(cat.clipLength("nothing"));
}

// A folder that does not exist is no error: construction succeeds, lookups find nothing, and the
// path is still kept as given.
TEST_F(AssetFiles, MissingFoldersGiveAnEmptyCatalogue) {
  AssetCatalogue cat(dir / "nowhere");
  EXPECT_FALSE(cat.hasSprite("bowl"));
  EXPECT_FALSE(cat.hasClip("pop"));
  EXPECT_EQ(cat.dir(), dir / "nowhere");
}

}  // namespace
}  // namespace snack
