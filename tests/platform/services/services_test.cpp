// Stored integers, random numbers, settings, URL encoding and the asset catalogue.
#include "platform/services/services.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/engine.hpp"
#include "platform/core/errors.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

/// A fresh folder per test, removed afterwards.
struct TempDir : ::testing::Test {
  // The name holds the process id, the suite and the test, so tests running at the same time in
  // separate processes do not share a folder.
  fs::path dir;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("snack-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    // An earlier process with the same id may have left a folder behind, and its files would be
    // read as this test's own.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure through ec instead of throwing, so a folder
    // that will not go does not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Replaces the whole file and makes its parent folders first. The stream is a temporary that
  // closes at the end of its statement, so the bytes can be read back by the next line of a test.
  void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Reads in binary so that line ends and NULs are compared as stored. A file that cannot be
  // opened gives an empty string, the same as an empty file.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// --- stored integers ---------------------------------------------------------------------

struct StoredIntsTest : TempDir {
  // Gathers the warnings of every store a test opens through open(), in order. Tests that count
  // them for one store at a time clear the list in between.
  std::vector<std::string> warnings;
  // The callback holds a pointer to the fixture, so the store must not outlive the test. Each call
  // reads the file afresh, which is how the tests imitate a restart.
  FileStoredInts open(const fs::path& file) {
    return FileStoredInts(file, [this](const std::string& w) { warnings.push_back(w); });
  }
};

TEST_F(StoredIntsTest, ValuesSurviveARestartAndTheFolderIsCreated) {
  const fs::path file = dir / "nested" / "prefs.txt";
  {
    // No flush is called in this block, so the values must have reached the file by the time the
    // store is destroyed at the closing brace.
    auto prefs = open(file);
    EXPECT_EQ(prefs.get("coin", 7), 7);  // a first run: nothing stored, and no warning for it
    prefs.set("coin", 12);
    prefs.set("ratecount", -3);
    prefs.set("coin", 15);
  }
  auto again = open(file);
  // The second set of the same key replaced 12, and the file checked below holds a single coin
  // line.
  EXPECT_EQ(again.get("coin"), 15);
  EXPECT_EQ(again.get("ratecount"), -3);
  EXPECT_EQ(again.get("other", 4), 4);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(read(file), "coin=15\nratecount=-3\n");
  // The lock file may stay beside the settings, but any other name in the folder fails the test.
  for (const auto& e : fs::directory_iterator(dir / "nested"))  // no temp file left behind
    EXPECT_TRUE(e.path().filename() == "prefs.txt" || e.path().filename() == "prefs.txt.lock") << e.path();
}

TEST_F(StoredIntsTest, AFailedWriteLeavesTheOldFileWholeAndWarnsOnce) {
  const fs::path file = dir / "prefs.txt";
  write(file, "coin=5\nratecount=2\n");
  // A folder in the lock file's place makes the write fail, as a full or read-only disk would.
  fs::create_directories(dir / "prefs.txt.lock");
  // The single warning counted below is about writing, so opening and reading must work without
  // one even though the lock cannot be taken.
  auto prefs = open(file);
  prefs.set("coin", 9);
  prefs.flush();  // the engine flushes at the end of every frame
  // A new value gives the second flush something to write, so it meets the same obstacle again and
  // must stay quiet about it.
  prefs.set("coin", 10);
  prefs.flush();
  EXPECT_EQ(read(file), "coin=5\nratecount=2\n");
  ASSERT_EQ(warnings.size(), 1u) << "one warning per cause, not per frame";
  // Finding the text at position 0 is a starts-with check. The reason inside the brackets is left
  // out of the comparison.
  EXPECT_EQ(warnings[0].rfind("stored settings " + file.string() + ": cannot be written (", 0), 0u) << warnings[0];
  EXPECT_EQ(prefs.get("coin"), 10);                       // the game goes on with the new value
  EXPECT_TRUE(fs::is_directory(dir / "prefs.txt.lock"));  // not ours to remove

  // Once the disk is fine again, everything still unwritten is written.
  fs::remove(dir / "prefs.txt.lock");
  // Only level is set here, yet coin=10 from the failed flush must go out with it. ratecount comes
  // from the old file, and the keys are written in sorted order, so level lands between the two.
  prefs.set("level", 1);
  prefs.flush();
  EXPECT_EQ(read(file), "coin=10\nlevel=1\nratecount=2\n");
}

TEST_F(StoredIntsTest, UnreadableLinesAreSkippedOneWarningEachAndTheRestIsKept) {
  // Each text has coin before the bad line and ratecount after it, so finding both proves that
  // reading carries on past the bad line.
  struct Case {
    const char* what;
    std::string text;
    std::string warning;  // after "stored settings FILE:"
  };
  // The number in a warning is the line counted from 1 with blank lines included, so the value
  // after the empty line is reported at 3. Unprintable bytes are shown as \x and two upper-case
  // hex digits. The NUL text is built with a length because the literal would otherwise end at the
  // NUL. Its 27 bytes stop just before the final line end, so a last line without one must be read
  // too.
  const std::vector<Case> cases = {
      {"no equals sign", "coin=4\ngarbage\nratecount=1\n", "2: expected key=integer: \"garbage\" (skipped)"},
      {"a plus sign", "coin=4\nlevel=+3\nratecount=1\n", "2: expected key=integer: \"level=+3\" (skipped)"},
      {"trailing junk", "coin=4\nlevel=4x\nratecount=1\n", "2: expected key=integer: \"level=4x\" (skipped)"},
      {"a key with a space", "coin=4\nmy coin=4\nratecount=1\n", "2: expected key=integer: \"my coin=4\" (skipped)"},
      {"too big", "coin=4\n\nlevel=99999999999\nratecount=1\n",
       "3: integer out of range: \"level=99999999999\" (skipped)"},
      {"a NUL", std::string("coin=4\nle\0vel=1\nratecount=1\n", 27),
       "2: expected key=integer: \"le\\x00vel=1\" (skipped)"},
      {"binary junk", std::string("coin=4\n\x89\x01\xff=\x02\nratecount=1\n", 25),
       "2: expected key=integer: \"\\x89\\x01\\xFF=\\x02\" (skipped)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    warnings.clear();
    // Clears away whatever the previous case left, such as a lock file. write() makes the folder
    // again.
    fs::remove_all(dir);
    const fs::path file = dir / "prefs.txt";
    write(file, c.text);
    auto prefs = open(file);
    // The fallback -1 appears in none of the texts, so it cannot be mistaken for a stored value.
    EXPECT_EQ(prefs.get("coin", -1), 4);
    EXPECT_EQ(prefs.get("ratecount", -1), 1);
    // A value that is only partly a number is dropped whole: "level=4x" must not be stored as 4.
    EXPECT_EQ(prefs.get("level", -1), -1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + file.string() + ":" + c.warning);
  }
}

TEST_F(StoredIntsTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
  const fs::path file = dir / "prefs.txt";
  // The literal is in two pieces because a hex escape takes in every hex digit after it, and the c
  // of coin is one.
  write(file, "\xEF\xBB\xBF" "coin=3\n");
  // If the three mark bytes stayed in the key, the lookup would miss and a line would be warned
  // about.
  EXPECT_EQ(open(file).get("coin"), 3);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(StoredIntsTest, TheFileAsItWasIsKeptBesideItBeforeTheFirstWriteDropsALine) {
  const fs::path file = dir / "prefs.txt";
  // The middle line has no equals sign, so it is skipped on reading and would be lost once the
  // file is rewritten from the known keys.
  const std::string original = "coin=1\n%%%\nratecount=2\n";
  write(file, original);
  {
    // Opening gives the first warning, and the first flush gives the second when it saves the
    // copy. The second flush must add neither a warning nor another copy.
    auto prefs = open(file);
    EXPECT_FALSE(fs::exists(dir / "prefs.txt.bad")) << "reading alone changes nothing";
    prefs.set("level", 3);
    prefs.flush();
    prefs.set("level", 4);
    prefs.flush();
  }
  EXPECT_EQ(read(file), "coin=1\nlevel=4\nratecount=2\n");
  // The copy holds the bytes from before the first write, with the unreadable line still in place.
  EXPECT_EQ(read(dir / "prefs.txt.bad"), original);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1], "stored settings " + file.string() + ": kept the file as it was in " +
                             (dir / "prefs.txt.bad").string() + ", since the lines it could not read are not written back");

  // A later bad file does not replace the first one kept.
  write(file, "coin=7\n???\n");
  // A new store on a newly damaged file has its own copy to make. Since prefs.txt.bad is taken,
  // the copy goes to the next free name, prefs.txt.bad.2.
  auto again = open(file);
  again.set("coin", 8);
  again.flush();
  EXPECT_EQ(read(dir / "prefs.txt.bad"), original);
  EXPECT_EQ(read(dir / "prefs.txt.bad.2"), "coin=7\n???\n");
  // Keys from the first half of the test are gone because the file was replaced from outside
  // before this store read it.
  EXPECT_EQ(read(file), "coin=8\n");
}

TEST_F(StoredIntsTest, AFileOver64KiBKeepsItsFirstLinesAndIsKeptWholeBeforeAWrite) {
  const fs::path file = dir / "prefs.txt";
  // coin is on the first line, well inside the limit. Each pad key carries the size reached so
  // far, so no key repeats.
  std::string big = "coin=6\n";
  while (big.size() <= 70 * 1024) big += "pad" + std::to_string(big.size()) + "=1\n";
  write(file, big);
  auto prefs = open(file);
  EXPECT_EQ(prefs.get("coin"), 6);
  // The limit falls inside a line: the one starting at byte 65530 keeps only "pad655", which has
  // no equals sign. It must not bring a warning of its own, so the count stays at one.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("only its first 65536 bytes are read"), std::string::npos) << warnings[0];
  prefs.set("coin", 7);
  prefs.flush();
  // The copy must be the full file of more than 70 KiB, not just the part that was read. Otherwise
  // the keys past the limit would be lost for good.
  EXPECT_EQ(read(dir / "prefs.txt.bad"), big);
}

TEST_F(StoredIntsTest, AFileOrFolderThatCannotBeUsedIsReportedAtStart) {
  // A folder where the file should be.
  const fs::path folder = dir / "prefs-dir";
  // An existing folder with the name of the settings file can be neither read nor replaced by a
  // file.
  fs::create_directories(folder);
  {
    // The warning is due on opening, before anything is set, so it is checked ahead of the first
    // change.
    auto odd = open(folder);
    EXPECT_EQ(odd.get("coin", 1), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + folder.string() +
                               ": is not a regular file; values are kept for this run only");
    // Setting and flushing must still be harmless here, leaving the folder where it is.
    odd.set("coin", 2);
    odd.flush();
    EXPECT_TRUE(fs::is_directory(folder)) << "never replaced";
  }
  // A file where the data folder should be.
  warnings.clear();
  // This makes "data" a regular file, so prefs.txt below it can never be created.
  write(dir / "data", "not a folder");
  {
    auto inFile = open(dir / "data" / "prefs.txt");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + (dir / "data" / "prefs.txt").string() + ": its folder " +
                               (dir / "data").string() + " is not a folder; values are kept for this run only");
  }
  // The file standing in the folder's place must keep its contents.
  EXPECT_EQ(read(dir / "data"), "not a folder");
}

TEST_F(StoredIntsTest, GamesSharingAFolderNeverTearTheFileOrLoseAKey) {
  const fs::path file = dir / "prefs.txt";
  // The four games write 40 keys of their own plus one running key each, so 164 keys must be in
  // the file at the end.
  constexpr int kGames = 4, kRounds = 40;
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    // Separate processes are used because the lock has to work between running games, not just
    // between stores inside one process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each game sets its own keys round by round and reads the file between writes.
      int bad = 0;
      {
        // The child counts its troubles in bad and reports them by exit status, since a failed
        // check in its copy of memory would not reach the parent. The inner braces matter: _exit
        // runs no destructors, so the store has to be closed before it.
        FileStoredInts prefs(file, [&](const std::string&) { ++bad; });
        for (int r = 0; r < kRounds; ++r) {
          // The numbered key is written once and must survive all later writes by the other games.
          // The key below it is overwritten each round.
          prefs.set("game" + std::to_string(g) + "_" + std::to_string(r), r);
          prefs.set("game" + std::to_string(g), r);
          // A flush has to keep what other games have added since this store read the file.
          // Writing only its own view would erase their keys.
          prefs.flush();
          // A second store reads the file itself rather than the values prefs holds in memory. A
          // half-written file would show up as a warning or a missing key.
          FileStoredInts reader(file, [&](const std::string&) { ++bad; });
          // No other game writes this key, so the value just flushed is the only right answer.
          if (reader.get("game" + std::to_string(g), -1) != r) ++bad;
        }
      }
      ::_exit(bad == 0 ? 0 : 1);
    }
    // Only the parent gets here, because the child leaves through _exit inside the branch above.
    games.push_back(pid);
  }
  for (pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only if the child ended normally, so WIFEXITED is tested
    // first. A child killed by a signal counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game saw a torn file or lost its own key";
  }
  // Opened only after every child has been waited for, so the file is in its final state.
  auto prefs = open(file);
  for (int g = 0; g < kGames; ++g) {
    EXPECT_EQ(prefs.get("game" + std::to_string(g), -1), kRounds - 1);
    for (int r = 0; r < kRounds; ++r) EXPECT_EQ(prefs.get("game" + std::to_string(g) + "_" + std::to_string(r), -1), r);
  }
  // This covers just the parent's own read of the final file, as the children counted their
  // warnings separately.
  EXPECT_TRUE(warnings.empty());
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename() == "prefs.txt" || e.path().filename() == "prefs.txt.lock") << e.path();
}

TEST_F(StoredIntsTest, BlankLinesAndWindowsLineEndsAreRead) {
  const fs::path file = dir / "prefs.txt";
  // The spaces around the equals sign and the carriage returns must be trimmed, or "coin " would
  // be another key and "-2\r" no integer.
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
  // Written as it is, this key would become two lines, "evil" and "coin=100", and the second would
  // overwrite the real coin.
  prefs.set("evil\ncoin", 100);
  // This would be written as "a=b=100", where a reader cannot tell which equals sign ends the key.
  prefs.set("a=b", 100);
  prefs.flush();
  // One warning for each refused key. The valid coin is still written.
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(read(file), "coin=2\n");
  EXPECT_EQ(open(file).get("coin"), 2);
}

TEST(MemoryStoredInts, GetGivesTheFallbackUntilSet) {
  MemoryStoredInts m;
  EXPECT_EQ(m.get("coin", 3), 3);
  // A stored 0 is a value like any other and must not be taken for a missing key.
  m.set("coin", 0);
  EXPECT_EQ(m.get("coin", 3), 0);
}

// --- random ------------------------------------------------------------------------------

TEST(RandomTest, IntegerRangesExcludeTheTopAndReachEveryValue) {
  Random r(42);
  // A set drops repeats, so comparing it with the five expected values proves that each was drawn
  // and nothing else was.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range gives its low end.
  EXPECT_EQ(r.range(5, 5), 5);
  // With the top below the low end the range is empty as well, and the low end 5 is returned
  // rather than 1.
  EXPECT_EQ(r.range(5, 1), 5);
  // Checks the edge of the int type, where arithmetic on the ends could overflow.
  EXPECT_EQ(r.range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

TEST(RandomTest, FloatRangesStayInsideBothEndsIncluded) {
  Random r(7);
  // The starting values lie inside the range, so the two checks after the loop pass only if the
  // draws come within 0.1 of each end.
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
  // Ends given in the wrong order must still give a number between them.
  const float swapped = r.range(2.0f, 1.0f);
  EXPECT_GE(swapped, 1.0f);
  EXPECT_LE(swapped, 2.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
  Random a(99), b(1);
  b.seed(99);
  for (int i = 0; i < 50; ++i) {
    // Integer and float draws alternate, so the two generators must stay in step across both kinds
    // of call.
    ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    ASSERT_EQ(a.value(), b.value());
  }
}

// --- settings and URLs -------------------------------------------------------------------

TEST(SettingsTest, EverySettingIsSetByItsName) {
  Settings s;
  // The names come from a second, untouched Settings, so changes made to s do not affect the loop.
  for (const auto& [name, value] : Settings{}.all()) {
    SCOPED_TRACE(name);
    const std::string v = name.find("Host") != std::string::npos || name.find("social") == 0
                              ? "https://changed.example.org/" + name
                              : "changed-" + name;
    EXPECT_TRUE(s.set(name, v));
    // Stays false if the name is missing from the list or carries another value, so set() and
    // all() must agree on it.
    bool found = false;
    for (const auto& [n2, v2] : s.all())
      if (n2 == name) found = (v2 == v);
    EXPECT_TRUE(found);
  }
  // Adding or removing a setting changes this count, which must then be updated here.
  EXPECT_EQ(s.all().size(), 8u);
  EXPECT_FALSE(s.set("storehost", "https://x.example.com"));  // names are exact
}

TEST(SettingsTest, AHostMustBeAPlainWebAddress) {
  Settings s;
  // The entries cover a missing or foreign scheme, a missing host, a query, a fragment, and a
  // quote, space or line end inside the address.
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
  // By now each bad value has been tried on this one object, so any partial change would show.
  EXPECT_EQ(s.storeHost, Settings{}.storeHost);  // a refused value changes nothing
  EXPECT_TRUE(s.set("storeHost", "https://store-1.example.com:8443/apps/"));
  // The slash at the end is dropped, while the port and the rest of the path stay.
  EXPECT_EQ(s.storeHost, "https://store-1.example.com:8443/apps");
  EXPECT_TRUE(s.set("storeHost", "http://localhost:8080/"));
  EXPECT_EQ(s.storeHost, "http://localhost:8080");  // the paths the game appends start with '/'
  // A page address is used as it stands, so unlike a host it may have a query.
  EXPECT_TRUE(s.set("socialPage1", "https://social.example.com/page?id=1"));
  EXPECT_THROW(s.set("socialPage2", "file:///etc/passwd"), DataError);
  try {
    s.set("privacyHost", "nope");
  } catch (const DataError& e) {
    // The message must name the setting, so that whoever wrote the value can find it.
    EXPECT_NE(std::string(e.what()).find("privacyHost"), std::string::npos) << e.what();
  }
}

TEST(SettingsTest, WebAddressesAreParsedNotScannedForBadCharacters) {
  // Each is refused as a host and as a page, with the reason in the message.
  const struct {
    const char* value;
    const char* reason;
  } refused[] = {
      {"https://user:pw@evil.com", "a user name or password (...@) is not allowed"},
      {"https://@", "a user name or password (...@) is not allowed"},
      {"https://good.example.com@evil.com/", "a user name or password (...@) is not allowed"},
      {"https://a.com|x", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://a_b.com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://-a.com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://a..com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://:443", "the host name is missing"},
      {"https://a.com:", "the port is not a number from 1 to 65535"},
      {"https://a.com:0", "the port is not a number from 1 to 65535"},
      {"https://a.com:65536", "the port is not a number from 1 to 65535"},
      {"https://a.com:80x", "the port is not a number from 1 to 65535"},
      {"https://a.com/a|b", "the character \"|\" is not allowed in the path"},
      {"https://a.com/it's", "the character \"'\" is not allowed in the path"},
      {"https://a.com/%zz", "a '%' without two hex digits is not allowed in the path"},
      {"https://a.com/%4", "a '%' without two hex digits is not allowed in the path"},
      {"https://a.com/a b", "the character \" \" is not allowed in the path"},
      {"HTTPS://a.com", "it does not start with http:// or https://"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    Settings s;
    for (const char* name : {"storeHost", "socialPage1"}) {
      // The exception is caught by hand because its text is checked too. Reaching ADD_FAILURE
      // means that the value was accepted.
      try {
        s.set(name, c.value);
        ADD_FAILURE() << name << " took it";
      } catch (const DataError& e) {
        // The reason may stand anywhere in the message, while the setting's name must open it.
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(std::string("setting ") + name + ": ", 0), 0u) << e.what();
      }
    }
  }
  // Pages may carry a query and a fragment; hosts may not, since the game appends its own.
  Settings s;
  // All three go into the same setting one after another, so the check below sees the last one,
  // stored unchanged.
  for (const char* ok : {"https://a.com/p?id=1&x=%20y#top", "http://127.0.0.1:8080/", "https://a.com/~me/(1)"})
    EXPECT_TRUE(s.set("socialPage2", ok)) << ok;
  EXPECT_EQ(s.socialPage2, "https://a.com/~me/(1)");
  EXPECT_THROW(s.set("storeHost", "https://a.com/p?id=1"), DataError);
  // Allowing a query does not allow every character in it: the angle brackets are refused.
  EXPECT_THROW(s.set("socialPage2", "https://a.com/p?id=<1>"), DataError);
}

TEST(PercentEncode, UnreservedStayEverythingElseIsEncoded) {
  // Encoding works on bytes, so the two-byte é becomes %C3%A9, with upper-case digits. A space
  // becomes %20, never '+', and '+' itself is encoded. The last input is given a length because it
  // starts with a NUL.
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
  // Builds a WAV file in memory: a 44-byte header, plus extraChunk if given, then dataBytes zero
  // bytes. declared puts a different length in the data header than the file really holds, which
  // makes a truncated file.
  static std::string wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                         std::uint32_t dataBytes, const std::string& extraChunk = {},
                         std::uint16_t format = 1, std::optional<std::uint32_t> declared = std::nullopt) {
    std::string s;
    // WAV numbers are stored low byte first: 44100 is 0xAC44 and is written as 44 AC 00 00.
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
    // The length of the fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    // Bytes per second: 44100 * 2 * 16 / 8 = 176400 for 16 bit stereo. The next field is the bytes
    // per frame, here 4.
    u32(rate * channels * bits / 8);
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(bits);
    // Sits between the fmt and data chunks, so a reader has to step over it by its length.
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
    // Left empty where no usable size should be found.
    std::optional<std::pair<float, float>> size;
  };
  const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";
  // An inch is 96 pixels and 72 points make an inch, so "1in" and "72pt" both give 96. With only a
  // width of 100 and a viewBox of 50 by 25, the height follows as 100 * 25 / 50 = 50. The comment
  // in the prolog case holds a '>' of its own, so a reader cannot just skip to the next '>'.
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
    // Stops the test on a mismatch, so c.size surely holds a value when it is read below.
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
  // 176400 bytes at 44100 * 4 bytes per second last one second. The LIST chunk declares 3 bytes
  // but takes 4, as chunks are padded to an even length; without that step the data chunk would be
  // missed. The truncated file declares 1000 bytes and holds 300, giving 0.3 seconds. Cutting at
  // byte 36 ends the file right after the fmt fields.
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
    // A file without a usable length must give no value at all rather than zero.
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.seconds);
    }
  }
}

TEST_F(AssetFiles, TheCatalogueScansSpritesAndSounds) {
  // Sizes come out in units of 100 pixels, so 200 by 100 becomes 2 by 1.
  write(dir / "sprites" / "bowl.svg", "<svg width=\"200\" height=\"100\"/>");
  // The IHDR of a 50 x 25 PNG.
  write(dir / "sprites" / "coin.png",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x32\0\0\0\x19\x08\x06\0\0\0", 29));
  // These 24 bytes end just after the height in the PNG header. The picture is 1 by 1 pixel, so it
  // would show as 0.01 units if it were picked over the SVG.
  write(dir / "sprites" / "both.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01", 24));
  write(dir / "sprites" / "both.svg", "<svg width=\"300\" height=\"300\"/>");
  write(dir / "sprites" / "broken.svg", "<svg>");
  write(dir / "sprites" / "notes.txt", "not a sprite");
  // 500 bytes at 2000 bytes per second last 0.25 seconds.
  write(dir / "sounds" / "pop.wav", wav(1000, 1, 16, 500));
  write(dir / "sounds" / "bad.wav", "nope");

  // The files are all in place before this line, so the catalogue can read the folder as soon as
  // it is built.
  AssetCatalogue cat(dir);
  EXPECT_EQ(cat.spriteSize("bowl"), (std::pair{2.0f, 1.0f}));
  EXPECT_EQ(cat.spriteSize("coin"), (std::pair{0.5f, 0.25f}));
  EXPECT_EQ(cat.spriteSize("both"), (std::pair{3.0f, 3.0f}));  // the SVG wins
  EXPECT_EQ(cat.spriteFile("both"), dir / "sprites" / "both.svg");
  EXPECT_EQ(cat.spriteSize("broken"), (std::pair{1.0f, 1.0f}));  // still usable, one unit square
  EXPECT_FALSE(cat.hasSprite("notes"));
  EXPECT_EQ(cat.clipLength("pop"), 0.25);
  EXPECT_EQ(cat.clipFile("pop"), dir / "sounds" / "pop.wav");
  EXPECT_TRUE(cat.hasClip("bad"));
  // A sound that cannot be read is still listed, with length 0. That differs from an unknown name,
  // which gives no length at all.
  EXPECT_EQ(cat.clipLength("bad"), 0.0);

  // Sizes added by hand are already in units and are not divided by 100.
  cat.addSprite("inline", 1.5f, 2.5f);
  cat.addClip("beep", 0.1);
  EXPECT_EQ(cat.spriteSize("inline"), (std::pair{1.5f, 2.5f}));
  EXPECT_FALSE(cat.spriteFile("inline"));  // in memory only
  EXPECT_EQ(cat.clipLength("beep"), 0.1);
  EXPECT_FALSE(cat.spriteSize("nothing"));
  EXPECT_FALSE(cat.clipLength("nothing"));
}

TEST_F(AssetFiles, MissingFoldersGiveAnEmptyCatalogue) {
  // A folder that does not exist is no error, and the path is kept as it was given.
  AssetCatalogue cat(dir / "nowhere");
  EXPECT_FALSE(cat.hasSprite("bowl"));
  EXPECT_FALSE(cat.hasClip("pop"));
  EXPECT_EQ(cat.dir(), dir / "nowhere");
}

}  // namespace
}  // namespace snack

namespace snack {
namespace {

TEST(StoredIntsInEngine, SetsOfAFrameAreWrittenOnceAtItsEnd) {
  // This test has no TempDir fixture, so it makes its own name and cleans up itself. The folder is
  // only removed here, never created, which leaves that to the store.
  const fs::path dir = fs::temp_directory_path() / ("snack-flush-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  BehaviourRegistry registry;
  AssetCatalogue assets;
  // Declared before the engine, which holds a pointer to it through services, so the store is
  // destroyed after the engine.
  FileStoredInts prefs(dir / "prefs.txt", {});
  Engine::Services services;
  services.prefs = &prefs;
  Engine engine(registry, assets, services);
  GameObject& o = engine.create("o");
  // The callback sets the values from within a frame, which allows a look at the disk before that
  // frame has ended.
  engine.tweens().moveX(o, 1, 0).onComplete([&] {
    engine.prefs().set("coin", 1);
    engine.prefs().set("coin", 2);
    EXPECT_FALSE(fs::exists(dir / "prefs.txt"));  // not yet: at the end of the frame
  });
  engine.step(1.0 / 60);  // the tween's creation frame
  engine.step(1.0 / 60);  // its callback runs, the frame ends
  // prefs is still alive here, so the text must have been written by the engine's step and not by
  // the store's destructor.
  std::ifstream in(dir / "prefs.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "coin=2\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace snack
