#pragma once
// Sound through SDL2_mixer: a channel per voice, clips loaded once; a long clip (the menu's
// music) is streamed from its file instead. Without an audio device the game runs silent and
// says so once.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/services.hpp"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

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
  void setVolume(std::uint64_t voice, float volume) override;
  /// While the window is in the background nothing sounds; sounds started meanwhile wait too.
  void pauseAll();
  void resumeAll();
  bool paused() const { return paused_; }
  /// Whether the voice is sounding (or paused mid-way) now.
  bool voicePlaying(std::uint64_t voice) const;
  /// The mixer's volume of the voice's channel now, 0..MIX_MAX_VOLUME; -1 when it is not sounding.
  int mixVolume(std::uint64_t voice) const;

  static constexpr int kMaxChannels = 64;
  /// The mix's rate: the clips' own (mono, 16 bit).
  static constexpr int kRate = 22050;
  /// Clips longer than this stream from their file through the mixer's one music channel:
  /// decoded whole at the device's rate a minute of music would take 10 MB and a stall.
  static constexpr double kStreamSeconds = 8;

  /// Clips to load ahead (the next scene's), a few each frame from preloadSome.
  void preload(const std::vector<std::string>& clips);
  /// Loads queued clips for about `seconds` of this frame (at least one when any is queued).
  void preloadSome(double seconds);
  /// Whether the clip is loaded (or failed) already; streamed clips never are.
  bool loaded(const std::string& clip) const { return chunks_.count(clip) != 0; }
  /// Whether the clip plays from its file rather than from memory.
  bool streams(const std::string& clip) const;

 private:
  void warn(const std::string& text);
  Mix_Chunk* chunk(const std::string& clip);
  int freeChannel();
  void playStream(std::uint64_t voice, const std::string& clip, float volume, bool loop);

  const AssetCatalogue& assets_;
  Warn warn_;
  std::string pendingWarning_;
  bool subsystem_ = false, open_ = false, paused_ = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: failed once, not retried
  std::unordered_map<std::uint64_t, int> voices_;       // voice -> channel
  std::vector<std::uint64_t> channelVoice_;             // channel -> voice (0: none)
  std::vector<std::string> preload_;                    // clips still to load ahead, next last
  std::unordered_map<std::string, Mix_Music*> streams_;  // nullptr: failed once, not retried
  std::uint64_t streamVoice_ = 0;                       // the voice on the music channel (0: none)
};

}  // namespace snack
