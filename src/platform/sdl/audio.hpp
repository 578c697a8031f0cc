#pragma once
// Sound through SDL2_mixer: a channel per voice, clips loaded once. Without an audio device
// the game runs silent and says so once.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/services.hpp"

struct Mix_Chunk;

namespace snack {

class SdlAudio : public AudioOut {
 public:
  using Warn = std::function<void(const std::string&)>;

  explicit SdlAudio(const AssetCatalogue& assets);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  /// Where problems go: the engine's warn(). The engine is made after its audio, so a device
  /// that failed to open is reported here, once, when the callback arrives.
  void setWarn(Warn warn);
  bool available() const { return open_; }

  void play(std::uint64_t voice, const std::string& clip, float volume, bool loop) override;
  void stop(std::uint64_t voice) override;
  /// While the window is in the background nothing sounds; sounds started meanwhile wait too.
  void pauseAll();
  void resumeAll();
  bool paused() const { return paused_; }
  /// Whether the voice is sounding (or paused mid-way) now.
  bool voicePlaying(std::uint64_t voice) const;

  static constexpr int kMaxChannels = 64;

 private:
  void warn(const std::string& text);
  Mix_Chunk* chunk(const std::string& clip);
  int freeChannel();

  const AssetCatalogue& assets_;
  Warn warn_;
  std::string pendingWarning_;
  bool subsystem_ = false, open_ = false, paused_ = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: failed once, not retried
  std::unordered_map<std::uint64_t, int> voices_;       // voice -> channel
  std::vector<std::uint64_t> channelVoice_;             // channel -> voice (0: none)
};

}  // namespace snack
