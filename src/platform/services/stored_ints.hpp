// Stored integers: the key=value lines the game keeps between runs, in a file or in memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace snack {

/// Stored integers: key=value lines the game keeps between runs.
class StoredInts {
 public:
  virtual ~StoredInts() = default;
  virtual int get(const std::string& key, int fallback = 0) = 0;
  virtual void set(const std::string& key, int value) = 0;
  /// Adds `delta` to the value (0 when absent), staying within the int range. For a count:
  /// where several games share the store, a set replaces what another game stored (the last
  /// write wins) but additions add up, each applied to the value the store holds when it is
  /// written.
  virtual void add(const std::string& key, int delta);
  /// Writes what was set since the last flush, and returns once it is written. The engine
  /// calls it when a scene changes, when the window goes to the background and at exit.
  virtual void flush() {}
  /// Starts writing what was set since the last call and returns at once. The engine calls it
  /// at the end of every frame, so a burst of sets (a coin caught every few frames) costs one
  /// write per frame at most, and the frame never waits for the disk.
  virtual void flushSoon() { flush(); }
};

/// What a game did to one stored value since it was last written: a set (or none), then the
/// sum of the additions after it. Applied to the value found at the write.
struct StoredChange {
  std::optional<int> value;
  long long delta = 0;
  /// This change followed by `later`.
  void then(const StoredChange& later);
  int applyTo(std::optional<int> stored) const;
};

/// `value + delta`, held within the int range.
int addWithin(int value, long long delta);

/// Stored integers in a file (prefs.txt). Several games may share one data folder: a write
/// takes an advisory lock on FILE.lock, re-reads the file, applies only the keys this game
/// set since its last write (an addition added to the value it finds), and replaces the file
/// through a temp file of its own (written, synced, renamed). A reader never sees a torn file,
/// no game loses a key another wrote, and no addition is lost.
/// Lines that cannot be read are skipped with a warning each; the first write that would drop
/// them keeps the file as it was in FILE.bad (FILE.bad.2 ... when that name is taken).
/// Writes happen on a thread of their own, each with everything set up to then; what goes wrong
/// there is said on the game's thread, at its next flush.
class FileStoredInts : public StoredInts {
 public:
  /// Reads the file at once: `warn` receives each problem with it now (an unreadable line,
  /// a file or data folder that cannot be used) and, once per cause, each failed write.
  FileStoredInts(std::filesystem::path file, std::function<void(const std::string&)> warn);
  ~FileStoredInts() override;
  FileStoredInts(const FileStoredInts&) = delete;
  FileStoredInts& operator=(const FileStoredInts&) = delete;
  int get(const std::string& key, int fallback = 0) override;
  void set(const std::string& key, int value) override;
  void add(const std::string& key, int delta) override;
  /// Waits for every write, a failed one tried again, and reports what went wrong.
  void flush() override;
  void flushSoon() override;
  const std::filesystem::path& file() const { return file_; }

 private:
  // The writer's side: only the writer calls these (the game's thread too, without one).
  void writeBatch();
  using Changes = std::map<std::string, StoredChange>;
  std::string save(const Changes& changes, std::map<std::string, int>& merged);
  std::string keepOriginal(std::uint64_t device, std::uint64_t inode);
  void removeStaleTemps();
  void writerLoop();
  // The game's side.
  void handOver(bool retry);
  void takeNews();
  void report(const std::string& text) const;
  bool refused(const std::string& key) const;

  std::filesystem::path file_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, int> values_;  // the file as last read, with this game's changes
  Changes changed_;                    // since the last hand-over to the writer

  // Shared with the writer, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Changes pending_;                      // handed over, not written yet
  Changes writing_;                      // being written now
  Changes failed_;                       // the last failed write's, tried again with the next
  std::map<std::string, int> written_;   // the file as the last write left it, other games' keys included
  std::vector<std::string> problems_;    // to be said on the game's thread
  bool busy_ = false, retry_ = false, stopping_ = false, hasWritten_ = false;
  std::thread writer_;

  // The writer's own.
  std::string lastWriteProblem_;  // reported once until a write succeeds
  bool tempsChecked_ = false;
};

class MemoryStoredInts : public StoredInts {
 public:
  int get(const std::string& key, int fallback = 0) override;
  void set(const std::string& key, int value) override { values_[key] = value; }
  std::map<std::string, int> values_;
};

}  // namespace snack
