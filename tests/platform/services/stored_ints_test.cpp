// Stored integers: in a file shared by several games, in memory, and written once a frame.
#include "platform/services/stored_ints.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "platform/core/errors.hpp"
#include "platform/engine/engine.hpp"
#include "temp_dir.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using testing_files::TempDir;

// --- stored integers ---------------------------------------------------------------------

struct StoredIntsTest : TempDir {
  std::vector<std::string> warnings;
  FileStoredInts open(const fs::path& file) {
    return FileStoredInts(file, [this](const std::string& w) { warnings.push_back(w); });
  }
  /// A fresh data folder whose prefs.txt holds `text`, no warnings heard yet.
  fs::path freshFile(const std::string& text) {
    warnings.clear();
    fs::remove_all(dir);
    const fs::path file = dir / "prefs.txt";
    write(file, text);
    return file;
  }
};

TEST_F(StoredIntsTest, ValuesSurviveARestartAndTheFolderIsCreated) {
  const fs::path file = dir / "nested" / "prefs.txt";
  {
    // This scope ends the first store's life without a flush, so its destruction has to put the
    // values on disk for the second store to read.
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
  for (const auto& e : fs::directory_iterator(dir / "nested"))  // no temp file left behind
    EXPECT_TRUE(e.path().filename() == "prefs.txt" || e.path().filename() == "prefs.txt.lock") << e.path();
}

TEST_F(StoredIntsTest, AFailedWriteLeavesTheOldFileWholeAndWarnsOnce) {
  const fs::path file = dir / "prefs.txt";
  write(file, "coin=5\nratecount=2\n");
  // A folder in the lock file's place makes the write fail, as a full or read-only disk would.
  fs::create_directories(dir / "prefs.txt.lock");
  // Opening gives no warning although the lock path is a folder: the single warning counted below
  // comes from writing.
  auto prefs = open(file);
  prefs.set("coin", 9);
  prefs.flush();  // the engine flushes at the end of every frame
  // A different value gives the second flush something new to write, so it fails again for the
  // same cause and must stay silent.
  prefs.set("coin", 10);
  prefs.flush();
  EXPECT_EQ(read(file), "coin=5\nratecount=2\n");
  ASSERT_EQ(warnings.size(), 1u) << "one warning per cause, not per frame";
  // rfind with position 0 tests for a prefix. The reason inside the parentheses is left open
  // because it is not fixed by the test.
  EXPECT_EQ(warnings[0].rfind("stored settings " + file.string() + ": cannot be written (", 0), 0u) << warnings[0];
  EXPECT_EQ(prefs.get("coin"), 10);                       // the game goes on with the new value
  EXPECT_TRUE(fs::is_directory(dir / "prefs.txt.lock"));  // not ours to remove

  // Once the disk is fine again, everything still unwritten is written.
  fs::remove(dir / "prefs.txt.lock");
  // Only level is set here, yet coin=10 from the failed writes goes out with it, and ratecount=2
  // is carried over from the old file. The keys come out sorted, not in the order they were set.
  prefs.set("level", 1);
  prefs.flush();
  EXPECT_EQ(read(file), "coin=10\nlevel=1\nratecount=2\n");
}

TEST_F(StoredIntsTest, UnreadableLinesAreSkippedOneWarningEachAndTheRestIsKept) {
  struct Case {
    const char* what;
    std::string text;
    std::string warning;  // after "stored settings FILE:"
  };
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
    const fs::path file = freshFile(c.text);
    auto prefs = open(file);
    EXPECT_EQ(prefs.get("coin", -1), 4);
    EXPECT_EQ(prefs.get("ratecount", -1), 1);
    EXPECT_EQ(prefs.get("level", -1), -1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + file.string() + ":" + c.warning);
  }
}

// Text as other editors save it: every good value is read, every other line named.
TEST_F(StoredIntsTest, TextSavedAsOtherEditorsSaveItKeepsEveryGoodValue) {
  auto utf16 = [](std::string_view ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string longLine(70 * 1024, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> warnings;  // after "stored settings FILE:"
  };
  const std::vector<Case> cases = {
      {"lone CR line ends", "coin=4\rjunk\r\rratecount=1\r", {"2: expected key=integer: \"junk\" (skipped)"}},
      {"CR, LF and CR LF mixed", "coin=4\r\nratecount=1\rjunk\n", {"3: expected key=integer: \"junk\" (skipped)"}},
      {"UTF-16 little-endian", utf16("coin=4\r\nratecount=1\r\n", false), {}},
      {"UTF-16 big-endian", utf16("coin=4\nratecount=1\n", true), {}},
      {"UTF-16 with a bad line", utf16("coin=4\n%\nratecount=1\n", false), {"2: expected key=integer: \"%\" (skipped)"}},
      {"UTF-16 with a lone surrogate", utf16("coin=4\nratecount=1\n", false) + std::string("\x00\xD8", 2), {"3: expected key=integer: \"\xEF\xBF\xBD\" (skipped)"}},
      {"a first line over 64 KiB", longLine + "\ncoin=4\nratecount=1\n",
       {"1: longer than 4096 bytes: \"" + std::string(60, 'x') + "...\" (skipped)"}},
      {"a long line of a key", "coin=4\n" + std::string(5000, 'k') + "=1\nratecount=1",
       {"2: longer than 4096 bytes: \"" + std::string(60, 'k') + "...\" (skipped)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = freshFile(c.text);
    auto prefs = open(file);
    EXPECT_EQ(prefs.get("coin", -1), 4);
    EXPECT_EQ(prefs.get("ratecount", -1), 1);
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) expected.push_back("stored settings " + file.string() + ":" + w);
    EXPECT_EQ(warnings, expected);
    // The next write keeps them, as plain UTF-8 lines.
    prefs.add("ratecount", 1);
    prefs.flush();
    EXPECT_EQ(read(file), "coin=4\nratecount=2\n");
  }
}

TEST_F(StoredIntsTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
  const fs::path file = dir / "prefs.txt";
  // The literal is split because a hex escape takes every hex digit that follows: joined, the "c"
  // of coin would become part of \xBF.
  write(file, "\xEF\xBB\xBF" "coin=3\n");
  EXPECT_EQ(open(file).get("coin"), 3);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(StoredIntsTest, TheFileAsItWasIsKeptBesideItBeforeTheFirstWriteDropsALine) {
  const fs::path file = dir / "prefs.txt";
  const std::string original = "coin=1\n%%%\nratecount=2\n";
  write(file, original);
  {
    auto prefs = open(file);
    EXPECT_FALSE(fs::exists(dir / "prefs.txt.bad")) << "reading alone changes nothing";
    prefs.set("level", 3);
    prefs.flush();
    // A second write from the same store must not make another copy or another warning. The two
    // warnings expected below are one for the line skipped at opening and one for the copy made at
    // the first write.
    prefs.set("level", 4);
    prefs.flush();
  }
  EXPECT_EQ(read(file), "coin=1\nlevel=4\nratecount=2\n");
  EXPECT_EQ(read(dir / "prefs.txt.bad"), original);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1], "stored settings " + file.string() + ": kept the file as it was in " +
                             (dir / "prefs.txt.bad").string() + ", since the lines it could not read are not written back");

  // A later bad file does not replace the first one kept.
  write(file, "coin=7\n???\n");
  // A new store meets a new bad file while prefs.txt.bad is already taken, so its copy goes to the
  // next name, prefs.txt.bad.2.
  auto again = open(file);
  again.set("coin", 8);
  again.flush();
  EXPECT_EQ(read(dir / "prefs.txt.bad"), original);
  EXPECT_EQ(read(dir / "prefs.txt.bad.2"), "coin=7\n???\n");
  EXPECT_EQ(read(file), "coin=8\n");
}

TEST_F(StoredIntsTest, AFileOver1MiBKeepsItsFirstLinesAndIsKeptWholeBeforeAWrite) {
  const fs::path file = dir / "prefs.txt";
  std::string big = "coin=6\n";
  while (big.size() <= 1100 * 1024) big += "pad" + std::to_string(big.size()) + "=1\n";
  write(file, big);
  auto prefs = open(file);
  EXPECT_EQ(prefs.get("coin"), 6);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("only its first 1048576 bytes are read"), std::string::npos) << warnings[0];
  prefs.set("coin", 7);
  prefs.flush();
  EXPECT_EQ(read(dir / "prefs.txt.bad"), big);
}

TEST_F(StoredIntsTest, AFileOrFolderThatCannotBeUsedIsReportedAtStart) {
  // A folder where the file should be.
  const fs::path folder = dir / "prefs-dir";
  fs::create_directories(folder);
  {
    auto odd = open(folder);
    EXPECT_EQ(odd.get("coin", 1), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + folder.string() +
                               ": is not a regular file; values are kept for this run only");
    // Setting and flushing still work on a store without a usable file; the value just has nowhere
    // to go.
    odd.set("coin", 2);
    odd.flush();
    EXPECT_TRUE(fs::is_directory(folder)) << "never replaced";
  }
  // A file where the data folder should be.
  warnings.clear();
  write(dir / "data", "not a folder");
  {
    auto inFile = open(dir / "data" / "prefs.txt");
    // The warning is already there before any set, so the folder is checked when the store is
    // opened.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "stored settings " + (dir / "data" / "prefs.txt").string() + ": its folder " +
                               (dir / "data").string() + " is not a folder; values are kept for this run only");
  }
  EXPECT_EQ(read(dir / "data"), "not a folder");
}

TEST_F(StoredIntsTest, GamesSharingAFolderNeverTearTheFileOrLoseAKey) {
  const fs::path file = dir / "prefs.txt";
  constexpr int kGames = 4, kRounds = 40;
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit: otherwise it would go on with the loop, fork games of
    // its own and run the teardown, which deletes the shared folder.
    if (pid == 0) {
      // Each game sets its own keys round by round and reads the file between writes.
      int bad = 0;
      {
        // After the fork the child has its own copy of memory, so pushing into warnings would not
        // reach the parent. Problems are counted and returned as the exit status. The inner scope
        // destroys the store first, since _exit runs no destructors.
        FileStoredInts prefs(file, [&](const std::string&) { ++bad; });
        for (int r = 0; r < kRounds; ++r) {
          // The key with the round number is written once, so it would reveal an earlier value
          // lost to another game's write. The key without it is overwritten each round. Together
          // the games leave 4 * (40 + 1) = 164 keys.
          prefs.set("game" + std::to_string(g) + "_" + std::to_string(r), r);
          prefs.set("game" + std::to_string(g), r);
          prefs.flush();
          FileStoredInts reader(file, [&](const std::string&) { ++bad; });
          if (reader.get("game" + std::to_string(g), -1) != r) ++bad;
        }
      }
      ::_exit(bad == 0 ? 0 : 1);
    }
    games.push_back(pid);
  }
  for (pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED comes first because the exit status means nothing for a child ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game saw a torn file or lost its own key";
  }
  auto prefs = open(file);
  for (int g = 0; g < kGames; ++g) {
    EXPECT_EQ(prefs.get("game" + std::to_string(g), -1), kRounds - 1);
    for (int r = 0; r < kRounds; ++r) EXPECT_EQ(prefs.get("game" + std::to_string(g) + "_" + std::to_string(r), -1), r);
  }
  EXPECT_TRUE(warnings.empty());
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename() == "prefs.txt" || e.path().filename() == "prefs.txt.lock") << e.path();
}

// Eight games on one data folder, each counting 30 visits a frame apart, as the final screen
// counts its runs: not one visit is lost, and no game's own key either.
TEST_F(StoredIntsTest, AdditionsOfGamesSharingAFolderAllCount) {
  const fs::path file = dir / "prefs.txt";
  write(file, "ratecount=5\n");
  constexpr int kGames = 8, kVisits = 30;
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      {
        FileStoredInts prefs(file, {});
        for (int v = 0; v < kVisits; ++v) {
          prefs.add("ratecount", 1);
          prefs.set("game" + std::to_string(g), v);
          // The end of a frame; now and then a scene change, which waits for the write.
          v % 10 == 9 ? prefs.flush() : prefs.flushSoon();
        }
      }  // exit writes what is left
      ::_exit(0);
    }
    games.push_back(pid);
  }
  for (pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto prefs = open(file);
  EXPECT_EQ(prefs.get("ratecount"), 5 + kGames * kVisits);
  for (int g = 0; g < kGames; ++g) EXPECT_EQ(prefs.get("game" + std::to_string(g), -1), kVisits - 1);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(StoredIntsTest, ASetIsTheLastWriteAndAnAdditionCountsOnWhatItFinds) {
  const fs::path file = dir / "prefs.txt";
  auto first = open(file);
  auto second = open(file);  // started before the first wrote anything
  first.set("music", 0);
  first.add("ratecount", 2);
  first.flush();
  second.set("music", 1);
  second.add("ratecount", 1);
  EXPECT_EQ(second.get("ratecount"), 1);  // what it knows until its write
  second.flush();
  EXPECT_EQ(read(file), "music=1\nratecount=3\n");
  EXPECT_EQ(second.get("ratecount"), 3) << "the write brings the other game's count";
  // A set after an addition replaces it; an addition after a set counts on the set value.
  second.add("ratecount", 4);
  second.set("ratecount", 10);
  second.add("ratecount", 1);
  second.flush();
  EXPECT_EQ(read(file), "music=1\nratecount=11\n");
  first.add("ratecount", 1);
  first.flush();
  EXPECT_EQ(first.get("ratecount"), 12);
  EXPECT_EQ(first.get("music"), 1);
}

TEST_F(StoredIntsTest, AnAdditionStaysWithinTheRange) {
  const fs::path file = dir / "prefs.txt";
  write(file, "top=2147483647\nbottom=-2147483648\n");
  {
    auto prefs = open(file);
    prefs.add("top", 1);
    prefs.add("bottom", -1);
    prefs.add("fresh", -3);
    EXPECT_EQ(prefs.get("top"), INT_MAX);
    EXPECT_EQ(prefs.get("bottom"), INT_MIN);
    EXPECT_EQ(prefs.get("fresh"), -3);
    prefs.add("evil\ncount", 1);
    EXPECT_EQ(warnings.size(), 1u);
  }
  EXPECT_EQ(read(file), "bottom=-2147483648\nfresh=-3\ntop=2147483647\n");
}

TEST_F(StoredIntsTest, AFlushTriesAFailedWriteAgain) {
  const fs::path file = dir / "prefs.txt";
  fs::create_directories(dir / "prefs.txt.lock");
  auto prefs = open(file);
  prefs.add("ratecount", 1);
  prefs.flush();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_FALSE(fs::exists(file));
  // The disk is fine again; nothing new was changed, and the exit (or a scene change) writes it.
  fs::remove(dir / "prefs.txt.lock");
  prefs.flush();
  EXPECT_EQ(read(file), "ratecount=1\n");
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(StoredIntsTest, BlankLinesAndWindowsLineEndsAreRead) {
  const fs::path file = dir / "prefs.txt";
  // Spaces around the equals sign and the carriage return are dropped, and a line holding only a
  // carriage return counts as blank.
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
  // Written out, this key would make two lines, the second being "coin=100", and so would
  // overwrite the real coin on the next read.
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
  m.set("coin", 0);
  EXPECT_EQ(m.get("coin", 3), 0);
  m.add("ratecount", 1);
  m.add("coin", INT_MAX);
  m.add("coin", 1);
  EXPECT_EQ(m.get("ratecount"), 1);
  EXPECT_EQ(m.get("coin"), INT_MAX);
}

// Another game holding the data folder's lock stands for a slow disk: the writer waits on it,
// the game's frames do not.
struct HeldLock {
  int fd;
  // O_CREAT lets the lock be taken before any store has made the file. An flock lock belongs to
  // the open file description, so it also shuts out another open of the same file within this
  // process.
  explicit HeldLock(const fs::path& file) : fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  // Can be called early and again by the destructor: fd is -1 after the first call, and the second
  // returns at once.
  void release() {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
  }
};

// A real engine on a fresh data folder.
struct StoredIntsInEngine : TempDir {
  BehaviourRegistry registry;
  AssetCatalogue assets;
  // Only a pointer is handed over, so the store must outlive the engine. The tests declare the
  // store first for that reason.
  Engine::Services servicesWith(StoredInts& prefs) {
    Engine::Services services;
    services.prefs = &prefs;
    return services;
  }
};

TEST_F(StoredIntsInEngine, AFramesSetsAreWrittenOffTheFrameAndAllOfThemByTheNextFlush) {
  {
    FileStoredInts prefs(dir / "prefs.txt", {});
    Engine engine(registry, assets, servicesWith(prefs));
    // Declared after the store, so that leaving the scope early frees the lock before the store is
    // destroyed with values still to write.
    HeldLock held(dir / "prefs.txt.lock");
    int coin = 0;
    for (int frame = 0; frame < 30; ++frame) {
      engine.prefs().set("coin", ++coin);  // a coin every frame
      engine.step(1.0 / 60);               // returns though the file cannot be written yet
    }
    EXPECT_FALSE(fs::exists(dir / "prefs.txt"));
    // Must come before the flush, which waits for the write and would never return while this same
    // thread holds the lock.
    held.release();
    prefs.flush();  // as at a scene change, in the background or at exit: waits for the write
    EXPECT_EQ(read(dir / "prefs.txt"), "coin=30\n");
    engine.prefs().set("coin", 31);
    engine.step(1.0 / 60);
  }
  // A normal exit writes what the last frame set.
  EXPECT_EQ(read(dir / "prefs.txt"), "coin=31\n");
}

TEST_F(StoredIntsInEngine, ASceneChangeWaitsForTheWrite) {
  FileStoredInts prefs(dir / "prefs.txt", {});
  Engine engine(registry, assets, servicesWith(prefs));
  SceneCatalogue cat;
  SceneData next;
  next.name = "Next";
  cat.add(next);
  engine.setCatalogue(std::move(cat));
  engine.prefs().set("coin", 4);
  engine.loadScene("Next");
  engine.step(1.0 / 60);
  EXPECT_EQ(engine.sceneName(), "Next");
  // No flush is called here and both the store and the engine are still alive, so the step that
  // changed the scene must itself have waited for the write.
  EXPECT_EQ(read(dir / "prefs.txt"), "coin=4\n");
}

}  // namespace
}  // namespace snack
