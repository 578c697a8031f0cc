#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace snack {

/// Where the debug log, errors and engine events go. Times are game seconds.
class LogSink {
 public:
  enum class Kind { Info, Warning, Error, Event };
  virtual ~LogSink() = default;
  virtual void write(double time, Kind kind, const std::string& text) = 0;
};

/// The backend's audio output. The engine decides what plays; the backend only mixes.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  virtual void play(std::uint64_t voice, const std::string& clip, float volume, bool loop) = 0;
  virtual void stop(std::uint64_t voice) = 0;
  /// The voice sounds at `volume` from now on; a voice that is not sounding is left alone.
  virtual void setVolume(std::uint64_t voice, float volume) = 0;
};

/// What components need to know of the art and sounds: a sprite's size in world units and a
/// clip's length in seconds (bounds, and whether a sound still plays, in headless runs too).
class AssetFacts {
 public:
  virtual ~AssetFacts() = default;
  virtual std::optional<std::pair<float, float>> spriteSize(const std::string& name) const = 0;  // world units
  virtual std::optional<double> clipLength(const std::string& name) const = 0;                   // seconds
};

}  // namespace snack
