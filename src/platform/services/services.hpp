#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace snack {

/// Where the debug log, errors and engine events go. Times are game seconds.
class LogSink {
 public:
  enum class Kind { Info, Warning, Error, Event };
  virtual ~LogSink() = default;
  virtual void write(double time, Kind kind, const std::string& text) = 0;
};

/// Stored integers: key=value lines the game keeps between runs.
class StoredInts {
 public:
  virtual ~StoredInts() = default;
  virtual int get(const std::string& key, int fallback = 0) = 0;
  virtual void set(const std::string& key, int value) = 0;
  /// Writes what was set since the last flush. The engine calls it at the end of every frame,
  /// so a burst of sets (a coin caught every few frames) costs one write per frame at most.
  virtual void flush() {}
};

/// Stored integers in a file (prefs.txt). Several games may share one data folder: a write
/// takes an advisory lock on FILE.lock, re-reads the file, applies only the keys this game
/// set since its last write, and replaces the file through a temp file of its own (written,
/// synced, renamed). A reader never sees a torn file and no game loses a key another wrote.
/// Lines that cannot be read are skipped with a warning each; the first write that would drop
/// them keeps the file as it was in FILE.bad (FILE.bad.2 ... when that name is taken).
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
  const std::filesystem::path& file() const { return file_; }

 private:
  std::string save();
  std::string keepOriginal(std::uint64_t device, std::uint64_t inode);
  void removeStaleTemps();
  void report(const std::string& text) const;
  std::filesystem::path file_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, int> values_;   // the file as last read, with this game's sets
  std::map<std::string, int> changed_;  // set since the last successful write
  std::string lastWriteProblem_;        // reported once until a write succeeds
  bool dirty_ = false;                  // set since the last write attempt
  bool tempsChecked_ = false;
};

class MemoryStoredInts : public StoredInts {
 public:
  int get(const std::string& key, int fallback = 0) override;
  void set(const std::string& key, int value) override { values_[key] = value; }
  std::map<std::string, int> values_;
};

/// The system browser.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void open(const std::string& url) = 0;
};

/// Seedable random numbers; ranges as the game uses them.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  /// Integer in [lo, hi), hi exclusive; lo when the range is empty.
  int range(int lo, int hi);
  /// Float in [lo, hi].
  float range(float lo, float hi);
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

/// Settings left to the build and the command line (never configuration files).
struct Settings {
  std::string storeHost = "https://play.example.com";
  std::string privacyHost = "https://www.example.com";
  std::string packageId = "com.snackcart.game";
  std::string developerId = "Snack+Cart+Studio";
  std::string adGameId = "4000000";
  std::string socialPage1 = "https://social.example.com/snackcart";
  std::string socialPage2 = "https://video.example.com/snackcart";
  std::string fontPath;  // empty: the usual DejaVu Sans Bold locations

  /// Sets one by its name; false when there is no such setting.
  bool set(const std::string& name, const std::string& value);
  std::vector<std::pair<std::string, std::string>> all() const;
};

/// Percent-encodes a value for a URL query (RFC 3986 unreserved characters stay).
std::string percentEncode(const std::string& value);

/// The backend's audio output. The engine decides what plays; the backend only mixes.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  virtual void play(std::uint64_t voice, const std::string& clip, float volume, bool loop) = 0;
  virtual void stop(std::uint64_t voice) = 0;
};

/// Sprite sizes and clip lengths, read from assets/ without any SDL: the headless game
/// needs them for bounds and for whether a sound is still playing.
class AssetCatalogue {
 public:
  AssetCatalogue() = default;
  explicit AssetCatalogue(const std::filesystem::path& assetDir);
  std::optional<std::pair<float, float>> spriteSize(const std::string& name) const;  // world units
  std::optional<double> clipLength(const std::string& name) const;                   // seconds
  bool hasSprite(const std::string& name) const { return sprites_.count(name) != 0; }
  bool hasClip(const std::string& name) const { return clips_.count(name) != 0; }
  std::optional<std::filesystem::path> spriteFile(const std::string& name) const;
  std::optional<std::filesystem::path> clipFile(const std::string& name) const;
  /// For tests and fixtures: a sprite or clip that exists only in memory.
  void addSprite(const std::string& name, float w, float h);
  void addClip(const std::string& name, double seconds);
  const std::filesystem::path& dir() const { return dir_; }

  static constexpr float kPixelsPerUnit = 100.0f;

 private:
  struct SpriteInfo { float w, h; std::filesystem::path file; };
  struct ClipInfo { double seconds; std::filesystem::path file; };
  std::filesystem::path dir_;
  std::map<std::string, SpriteInfo> sprites_;
  std::map<std::string, ClipInfo> clips_;
};

/// Reads the size in pixels of an SVG file's root element (width/height, else viewBox).
std::optional<std::pair<float, float>> svgSize(const std::filesystem::path& file);
/// Length in seconds of a PCM WAV file.
std::optional<double> wavLength(const std::filesystem::path& file);

}  // namespace snack
