// Stored integers: the key=value lines the game keeps between runs, in a file or in memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <map>
#include <mutex>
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
  /// Writes what was set since the last flush, and returns once it is written. The engine
  /// calls it when a scene changes, when the window goes to the background and at exit.
  virtual void flush() {}
  /// Starts writing what was set since the last call and returns at once. The engine calls it
  /// at the end of every frame, so a burst of sets (a coin caught every few frames) costs one
  /// write per frame at most, and the frame never waits for the disk.
  virtual void flushSoon() { flush(); }
};

/// Stored integers in a file (prefs.txt). Several games may share one data folder: a write
/// takes an advisory lock on FILE.lock, re-reads the file, applies only the keys this game
/// set since its last write, and replaces the file through a temp file of its own (written,
/// synced, renamed). A reader never sees a torn file and no game loses a key another wrote.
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
  void flush() override;
  void flushSoon() override;
  const std::filesystem::path& file() const { return file_; }

 private:
  // The writer's side: only the writer calls these (the game's thread too, without one).
  void writeBatch();
  std::string save(const std::map<std::string, int>& changes, std::map<std::string, int>& merged);
  std::string keepOriginal(std::uint64_t device, std::uint64_t inode);
  void removeStaleTemps();
  void writerLoop();
  // The game's side.
  void handOver();
  void takeNews();
  void report(const std::string& text) const;

  std::filesystem::path file_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, int> values_;   // the file as last read, with this game's sets
  std::map<std::string, int> changed_;  // set since the last hand-over to the writer

  // Shared with the writer, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::map<std::string, int> pending_;   // handed over, not written yet
  std::map<std::string, int> failed_;    // the last failed write's keys, tried again with the next
  std::map<std::string, int> written_;   // the file as the last write left it, other games' keys included
  std::vector<std::string> problems_;    // to be said on the game's thread
  bool writing_ = false, stopping_ = false, hasWritten_ = false;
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
