// Stored integers, random numbers, settings, URL encoding and the asset catalogue.
#include "platform/services.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine.hpp"
#include "platform/errors.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

/// A fresh folder per test, removed afterwards.
struct TempDir : ::testing::Test {
  fs::path dir;
  // The process id together with the suite and test names keeps test programs running side by side
  // apart. Removing the folder first clears what an earlier process with the same id may have
  // left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("snack-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The overload with an error code does not throw, so a folder that cannot be removed does not
  // fail the test.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Replaces an existing file. Binary mode keeps "\r\n" and NUL bytes as given, and the temporary
  // stream closes at the end of its statement, so the bytes can be read back as soon as this
  // returns.
  void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, the same as an empty file, so tests that care about
  // existence ask for it separately.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// --- stored integers ---------------------------------------------------------------------

struct StoredIntsTest : TempDir {
  std::vector<std::string> warnings;
  // Stores opened here share the fixture's list of warnings and hold a pointer to the fixture
  // through the callback, so they have to end with the test body.
  FileStoredInts open(const fs::path& file) {
    return FileStoredInts(file, [this](const std::string& w) { warnings.push_back(w); });
  }
};

TEST_F(StoredIntsTest, ValuesSurviveARestartAndTheFolderIsCreated) {
  const fs::path file = dir / "nested" / "prefs.txt";
  {
    // The store is destroyed at the end of this scope without a flush. That alone must save the
    // values, and coin must end as 15, its last value, not 12.
    auto prefs = open(file);
    EXPECT_EQ(prefs.get("coin", 7), 7);  // a first run: nothing stored, and no warning for it
    prefs.set("coin", 12);
    prefs.set("ratecount", -3);
    prefs.set("coin", 15);
  }
  auto again = open(file);
  EXPECT_EQ(again.get("coin"), 15);
  EXPECT_EQ(again.get("ratecount"), -3);
  EXPECT_EQ(again.get("other", 4), 4);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(read(file), "coin=15\nratecount=-3\n");
  EXPECT_FALSE(fs::exists(dir / "nested" / "prefs.txt.tmp"));
}

TEST_F(StoredIntsTest, AFailedTempWriteLeavesTheOldFileWholeAndWarns) {
  const fs::path file = dir / "prefs.txt";
  write(file, "coin=5\nratecount=2\n");
  // A folder in the temp file's place makes its open fail, as a full or read-only disk would.
  fs::create_directories(dir / "prefs.txt.tmp");
  auto prefs = open(file);
  prefs.set("coin", 9);
  prefs.flush();  // the engine flushes at the end of every frame
  EXPECT_EQ(read(file), "coin=5\nratecount=2\n");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("cannot be written"), std::string::npos) << warnings[0];
  EXPECT_EQ(prefs.get("coin"), 9);                       // the game goes on with the new value
  EXPECT_TRUE(fs::is_directory(dir / "prefs.txt.tmp"));  // not ours to remove
  // A second store reads the disk and finds the old 5, while the first still answers 9 from
  // memory.
  EXPECT_EQ(open(file).get("coin"), 5);
}

TEST_F(StoredIntsTest, ACorruptFileReadsAsAbsentWithOneWarningNamingFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"no equals sign", "coin=4\ngarbage\n", "line 2: expected key=integer"},
      {"not a number", "coin=four\n", "line 1: expected key=integer"},
      {"trailing junk", "coin=4x\n", "line 1: expected key=integer"},
      {"empty key", "=4\n", "line 1: expected key=integer"},
      {"key with a space", "my coin=4\n", "line 1: expected key=integer"},
      {"too big", "coin=4\n\nratecount=99999999999\n", "line 3: integer out of range"},
      {"binary junk", std::string("\x89\x00\x01\xff=\x02", 6), "line 1: expected key=integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the count of one warning below holds only if the earlier
    // ones are dropped.
    warnings.clear();
    const fs::path file = dir / "prefs.txt";
    write(file, c.text);
    auto prefs = open(file);
    // The fallback -1 occurs in no case's text, so getting it back shows that nothing was stored.
    EXPECT_EQ(prefs.get("coin", -1), -1);
    EXPECT_EQ(prefs.get("ratecount", -1), -1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + file.string() + ": " + c.expect + "; starting from defaults");
  }
}

TEST_F(StoredIntsTest, AFileThatIsNotAFileReadsAsAbsentAndTheNextWriteReplacesCorruption) {
  const fs::path folder = dir / "prefs-dir";
  fs::create_directories(folder);
  auto odd = open(folder);
  EXPECT_EQ(odd.get("coin", 1), 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(folder.string()), std::string::npos);

  const fs::path file = dir / "prefs.txt";
  write(file, "coin=1\n%%%\n");
  auto prefs = open(file);
  prefs.set("ratecount", 3);
  prefs.flush();
  // coin=1 is gone as well: the store started from defaults because of the line "%%%", and writes
  // only what was set since.
  EXPECT_EQ(read(file), "ratecount=3\n");
}

TEST_F(StoredIntsTest, BlankLinesAndWindowsLineEndsAreRead) {
  const fs::path file = dir / "prefs.txt";
  // Covers spaces around the equals sign, carriage returns before the line ends and a line with
  // nothing but a carriage return.
  write(file, "coin = 8\r\n\r\nratecount=-2\r\n");
  auto prefs = open(file);
  EXPECT_EQ(prefs.get("coin"), 8);
  EXPECT_EQ(prefs.get("ratecount"), -2);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(StoredIntsTest, AKeyThatWouldBreakTheFileIsRefused) {
  const fs::path file = dir / "prefs.txt";
  auto prefs = open(file);
  prefs.set("coin", 2);
  // The newline would split this entry into "evil" and "coin=100", and the next read would take
  // the second for the real coin. The key "a=b" would leave two equals signs on its line. Each
  // refusal gives one warning.
  prefs.set("evil\ncoin", 100);
  prefs.set("a=b", 100);
  prefs.flush();
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(read(file), "coin=2\n");
  EXPECT_EQ(open(file).get("coin"), 2);
}

TEST(MemoryStoredInts, GetGivesTheFallbackUntilSet) {
  MemoryStoredInts m;
  EXPECT_EQ(m.get("coin", 3), 3);
  // A stored zero has to win over the fallback of 3, so absence cannot be judged by the value.
  m.set("coin", 0);
  EXPECT_EQ(m.get("coin", 3), 0);
}

// --- random ------------------------------------------------------------------------------

TEST(RandomTest, IntegerRangesExcludeTheTopAndReachEveryValue) {
  Random r(42);
  std::set<int> seen;
  // The fixed seed makes each run draw the same numbers. With five possible values, 2000 draws
  // leave practically no chance that an even generator misses one.
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range gives its low end.
  EXPECT_EQ(r.range(5, 5), 5);
  // With the bounds reversed, integers give the first argument, not a value between the two.
  EXPECT_EQ(r.range(5, 1), 5);
  // A range one wide at the very bottom of the type has a single possible result, and finding it
  // must not overflow.
  EXPECT_EQ(r.range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

TEST(RandomTest, FloatRangesStayInsideBothEndsIncluded) {
  Random r(7);
  // Both start inside the range and away from its ends, so the checks after the loop pass only if
  // draws moved them there. The range is 4 wide and each checked margin is 0.1, about one even
  // draw in 40.
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = r.range(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -1.4f);
  EXPECT_GT(hi, 2.4f);
  EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);
  // Unlike the integer version, reversed float bounds give a value between the two.
  const float swapped = r.range(2.0f, 1.0f);
  EXPECT_GE(swapped, 1.0f);
  EXPECT_LE(swapped, 2.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
  // b starts from another seed and is then reseeded, so the test also shows that seed() leads to
  // the same state as the constructor.
  Random a(99), b(1);
  b.seed(99);
  // Alternating the two kinds of draw checks that they stay in step when mixed, not just when each
  // is used alone.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    ASSERT_EQ(a.value(), b.value());
  }
}

// --- settings and URLs -------------------------------------------------------------------

TEST(SettingsTest, EverySettingIsSetByItsName) {
  Settings s;
  for (const auto& [name, value] : Settings{}.all()) {
    SCOPED_TRACE(name);
    // Settings with "Host" in the name, or starting with "social", accept only web addresses; the
    // others take plain text. Every new value differs from the default, so the check below cannot
    // pass by leaving the setting alone.
    const std::string v = name.find("Host") != std::string::npos || name.find("social") == 0
                              ? "https://changed.example.org/" + name
                              : "changed-" + name;
    EXPECT_TRUE(s.set(name, v));
    bool found = false;
    for (const auto& [n2, v2] : s.all())
      if (n2 == name) found = (v2 == v);
    EXPECT_TRUE(found);
  }
  // The loop sees only the names that all() lists, so the count is what notices a setting missing
  // from that list.
  EXPECT_EQ(s.all().size(), 8u);
  EXPECT_FALSE(s.set("storehost", "https://x.example.com"));  // names are exact
}

TEST(SettingsTest, AHostMustBeAPlainWebAddress) {
  Settings s;
  // The list covers an empty value, a missing or foreign scheme, a missing host name, a query, a
  // fragment, a quote, a space and a trailing newline.
  const std::vector<std::string> bad = {"",
                                        "play.example.com",
                                        "ftp://play.example.com",
                                        "javascript:alert(1)",
                                        "https://",
                                        "https:///path",
                                        "https://a.example.com/x?y=1",
                                        "https://a.example.com#top",
                                        "https://a.example.com/\"x",
                                        "https://a example.com",
                                        "https://a.example.com\n"};
  for (const auto& v : bad) {
    SCOPED_TRACE(v);
    EXPECT_THROW(s.set("storeHost", v), DataError);
    EXPECT_THROW(s.set("privacyHost", v), DataError);
  }
  EXPECT_EQ(s.storeHost, Settings{}.storeHost);  // a refused value changes nothing
  // Plain http and a port are accepted. The trailing slash is cut off, so that appending a path
  // such as "/x" does not give a double slash.
  EXPECT_TRUE(s.set("storeHost", "http://localhost:8080/"));
  EXPECT_EQ(s.storeHost, "http://localhost:8080");  // the paths the game appends start with '/'
  // A social page is a full address and may carry a query, which a host may not. Its scheme is
  // still checked, as the next line shows.
  EXPECT_TRUE(s.set("socialPage1", "https://social.example.com/page?id=1"));
  EXPECT_THROW(s.set("socialPage2", "file:///etc/passwd"), DataError);
  try {
    s.set("privacyHost", "nope");
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("privacyHost"), std::string::npos) << e.what();
  }
}

TEST(PercentEncode, UnreservedStayEverythingElseIsEncoded) {
  // Encoding goes byte by byte with capital hex digits: the last letter of the "caf" case is two
  // bytes in UTF-8 and becomes %C3%A9. A space becomes %20 and not a plus sign, while a real plus
  // sign becomes %2B. The final case needs its length because it starts with a NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"com.snackcart.game", "com.snackcart.game"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"Snack Cart", "Snack%20Cart"},
      {"Snack+Cart", "Snack%2BCart"},
      {"a&b=c?d#e/f%", "a%26b%3Dc%3Fd%23e%2Ff%25"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {std::string("\x00\n", 2), "%00%0A"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in;
}

// --- asset files -------------------------------------------------------------------------

struct AssetFiles : TempDir {
  // Builds a WAV file in memory. extraChunk goes between the format and data chunks. declared
  // overrides the size written in the data header without changing the bytes that follow, which
  // imitates a file cut short. Format 1 is plain PCM.
  static std::string wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                         std::uint32_t dataBytes, const std::string& extraChunk = {},
                         std::uint16_t format = 1, std::optional<std::uint32_t> declared = std::nullopt) {
    std::string s;
    // WAV numbers are stored lowest byte first: 44100 is 0xAC44 and is written as 44 AC 00 00.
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
    // Bytes per second: 44100 * 2 * 16 / 8 = 176400 for 16-bit stereo. The next field is the size
    // of one sample across all channels, 4 bytes in that case.
    u32(rate * channels * bits / 8);
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(bits);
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
  // A viewBox gives its size in the last two numbers, so "-5,-5,40,20" is 40 by 20. With only a
  // width of 100 and a box of 50 by 25, the height follows as 100 * 25 / 50 = 50. One inch is 96
  // pixels, and so are 72 points.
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
    // Stops here when only one side has a size, since the lines below read both.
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
  // The length is the data size over rate * channels * bits / 8: 2000 / 8000 = 0.25 for 8-bit
  // mono. The LIST chunk declares 3 bytes but takes 4, as chunks are padded to an even length, and
  // a reader that ignored the padding would miss the data. The cut file declares 1000 bytes but
  // holds 300, giving 0.3. The header before the data chunk is 36 bytes, which is where the "no
  // data chunk" case is cut.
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
      EXPECT_DOUBLE_EQ(*got, *c.seconds);
    }
  }
}

TEST_F(AssetFiles, TheCatalogueScansSpritesAndSounds) {
  write(dir / "sprites" / "bowl.svg", "<svg width=\"200\" height=\"100\"/>");
  // The IHDR of a 50 x 25 PNG.
  write(dir / "sprites" / "coin.png",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x32\0\0\0\x19\x08\x06\0\0\0", 29));
  // These 24 bytes end right after the height. The PNG is 1 by 1 pixel, so the size of 3 by 3
  // units expected below can only come from the SVG of the same name.
  write(dir / "sprites" / "both.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01", 24));
  write(dir / "sprites" / "both.svg", "<svg width=\"300\" height=\"300\"/>");
  write(dir / "sprites" / "broken.svg", "<svg>");
  write(dir / "sprites" / "notes.txt", "not a sprite");
  write(dir / "sounds" / "pop.wav", wav(1000, 1, 16, 500));
  write(dir / "sounds" / "bad.wav", "nope");

  AssetCatalogue cat(dir);
  // A hundred pixels make one unit: 200 by 100 gives 2 by 1, and the PNG of 50 by 25 gives 0.5 by
  // 0.25.
  EXPECT_EQ(cat.spriteSize("bowl"), (std::pair{2.0f, 1.0f}));
  EXPECT_EQ(cat.spriteSize("coin"), (std::pair{0.5f, 0.25f}));
  EXPECT_EQ(cat.spriteSize("both"), (std::pair{3.0f, 3.0f}));  // the SVG wins
  EXPECT_EQ(cat.spriteFile("both"), dir / "sprites" / "both.svg");
  EXPECT_EQ(cat.spriteSize("broken"), (std::pair{1.0f, 1.0f}));  // still usable, one unit square
  EXPECT_FALSE(cat.hasSprite("notes"));
  // 500 bytes at 1000 samples of 2 bytes per second last 0.25 seconds.
  EXPECT_EQ(cat.clipLength("pop"), 0.25);
  EXPECT_EQ(cat.clipFile("pop"), dir / "sounds" / "pop.wav");
  EXPECT_TRUE(cat.hasClip("bad"));
  // A sound whose length cannot be read stays in the catalogue with length 0, whereas an unknown
  // name has no length at all.
  EXPECT_EQ(cat.clipLength("bad"), 0.0);

  // Sizes added by hand are in units already and are not divided by a hundred.
  cat.addSprite("inline", 1.5f, 2.5f);
  cat.addClip("beep", 0.1);
  EXPECT_EQ(cat.spriteSize("inline"), (std::pair{1.5f, 2.5f}));
  EXPECT_FALSE(cat.spriteFile("inline"));  // in memory only
  EXPECT_EQ(cat.clipLength("beep"), 0.1);
  EXPECT_FALSE(cat.spriteSize("nothing"));
  EXPECT_FALSE(cat.clipLength("nothing"));
}

TEST_F(AssetFiles, MissingFoldersGiveAnEmptyCatalogue) {
  AssetCatalogue cat(dir / "nowhere");
  EXPECT_FALSE(cat.hasSprite("bowl"));
  EXPECT_FALSE(cat.hasClip("pop"));
  // The folder is reported as it was given, even though it does not exist.
  EXPECT_EQ(cat.dir(), dir / "nowhere");
}

}  // namespace
}  // namespace snack

namespace snack {
namespace {

TEST(StoredIntsInEngine, SetsOfAFrameAreWrittenOnceAtItsEnd) {
  const fs::path dir = fs::temp_directory_path() / ("snack-flush-" + std::to_string(::getpid()));
  // The folder is removed and not created again, so the store has to create it when it writes.
  fs::remove_all(dir);
  BehaviourRegistry registry;
  AssetCatalogue assets;
  // Declared before the engine, which holds only a pointer to it, so that it is destroyed after
  // the engine.
  FileStoredInts prefs(dir / "prefs.txt", {});
  Engine::Services services;
  services.prefs = &prefs;
  Engine engine(registry, assets, services);
  GameObject& o = engine.create("o");
  engine.tweens().moveX(o, 1, 0).onComplete([&] {
    engine.prefs().set("coin", 1);
    engine.prefs().set("coin", 2);
    EXPECT_FALSE(fs::exists(dir / "prefs.txt"));  // not yet: at the end of the frame
  });
  engine.step(1.0 / 60);  // the tween's creation frame
  engine.step(1.0 / 60);  // its callback runs, the frame ends
  // Read while the engine and the store are still alive, so the end of the frame wrote the file
  // and not their destruction. Only the last of the two values set in the callback appears.
  std::ifstream in(dir / "prefs.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "coin=2\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace snack
