#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/core/frame_io.hpp"

namespace snack {

/// Which volume a sound answers to: the music's, or every other sound's.
enum class SoundBus : std::uint8_t { Effects, Music };

/// The game's sounds on their way to the backend: each voice sounds at its own volume times
/// its bus's. A bus change reaches the voices sounding now (the looping music gets quieter
/// while it plays), not only the next ones. Without a backend (headless runs) the account is
/// kept all the same, so every run decides alike.
class Mixer {
 public:
  /// `now` is the game's clock, read whenever a voice starts or a bus changes.
  Mixer(AudioOut* out, const AssetFacts& facts, const double& now) : out_(out), facts_(facts), now_(now) {}
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  /// Starts (or restarts) the voice at `volume` of its bus.
  void play(std::uint64_t voice, const std::string& clip, float volume, bool loop, SoundBus bus = SoundBus::Effects);
  void stop(std::uint64_t voice);

  /// The bus's volume from 0 (off) to 1, held to that range.
  void setVolume(SoundBus bus, float volume);
  float volume(SoundBus bus) const { return buses_[index(bus)]; }
  /// What the voice sounds at now: 0 when it is not sounding.
  float voiceVolume(std::uint64_t voice) const;
  /// How many voices the account holds: those sounding, and ended ones not yet swept away.
  std::size_t voicesKept() const { return voices_.size(); }

 private:
  struct Voice {
    float own;
    SoundBus bus;
    double endsAt;  // game time its clip ends; infinite while it loops
  };
  static std::size_t index(SoundBus bus) { return static_cast<std::size_t>(bus); }
  bool sounding(const Voice& v) const;
  void forgetEnded();

  AudioOut* out_;
  const AssetFacts& facts_;
  const double& now_;
  float buses_[2] = {1, 1};
  std::unordered_map<std::uint64_t, Voice> voices_;
  std::size_t forgetAt_ = 64;  // the account is swept of ended voices when it grows to this
};

}  // namespace snack
