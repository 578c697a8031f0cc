#include "platform/sdl/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#if defined(SNACK_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace snack {

namespace {
std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

#if defined(SNACK_HAVE_ALSA)
// ALSA's library prints every step of a failed device search on stderr (eight lines on a
// machine without a sound card); SDL's error already says it in our one warning line.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

int mixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

SdlAudio::SdlAudio(const AssetCatalogue& assets) : assets_(assets) {
#if defined(SNACK_HAVE_ALSA)
  snd_lib_error_set_handler(quietAlsa);
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    pendingWarning_ = "no audio device (" + sdlError() + "): the game runs silent";
    return;
  }
  subsystem_ = true;
  // The game's clips are mono at 22.05 kHz: mixed as they are, a clip in memory is its file's
  // size and loads without resampling; the device converts the mix once, as it plays.
  if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 1, 512) != 0) {
    pendingWarning_ = "no audio device (" + sdlError() + "): the game runs silent";
    return;
  }
  open_ = true;
  channelVoice_.assign(static_cast<std::size_t>(Mix_AllocateChannels(16)), 0);
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, c] : chunks_)
      if (c) Mix_FreeChunk(c);
    for (auto& [name, m] : streams_)
      if (m) Mix_FreeMusic(m);
    Mix_CloseAudio();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::setWarn(Warn warn) {
  warn_ = std::move(warn);
  if (warn_ && !pendingWarning_.empty()) {
    warn_(pendingWarning_);
    pendingWarning_.clear();
  }
}

void SdlAudio::warn(const std::string& text) {
  if (warn_) warn_(text);
}

Mix_Chunk* SdlAudio::chunk(const std::string& clip) {
  auto it = chunks_.find(clip);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  if (auto file = assets_.clipFile(clip)) {
    c = Mix_LoadWAV(file->c_str());
    if (!c) warn("sound " + clip + ": cannot load " + file->string() + ": " + sdlError());
  } else {
    warn("sound " + clip + " has no file in the sounds folder; it stays silent");
  }
  chunks_.emplace(clip, c);
  return c;
}

int SdlAudio::freeChannel() {
  const int n = static_cast<int>(channelVoice_.size());
  for (int ch = 0; ch < n; ++ch)
    if (!Mix_Playing(ch)) return ch;
  if (n >= kMaxChannels) return -1;
  const int grown = Mix_AllocateChannels(std::min(kMaxChannels, n * 2));
  channelVoice_.resize(static_cast<std::size_t>(grown), 0);
  return grown > n ? n : -1;
}

bool SdlAudio::streams(const std::string& clip) const {
  return assets_.clipLength(clip).value_or(0.0) > kStreamSeconds;
}

void SdlAudio::preload(const std::vector<std::string>& clips) {
  preload_.clear();
  for (const std::string& c : clips)
    if (!loaded(c) && !streams(c) && std::find(preload_.begin(), preload_.end(), c) == preload_.end())
      preload_.push_back(c);
  std::reverse(preload_.begin(), preload_.end());  // taken from the back, in the scene's order
}

void SdlAudio::preloadSome(double seconds) {
  if (!open_ || preload_.empty()) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const auto budget = static_cast<Uint64>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
  do {
    const std::string clip = std::move(preload_.back());
    preload_.pop_back();
    chunk(clip);
  } while (!preload_.empty() && SDL_GetPerformanceCounter() - start < budget);
}

void SdlAudio::playStream(std::uint64_t voice, const std::string& clip, float volume, bool loop) {
  auto it = streams_.find(clip);
  if (it == streams_.end()) {
    Mix_Music* m = nullptr;
    if (auto file = assets_.clipFile(clip)) {
      m = Mix_LoadMUS(file->c_str());
      if (!m) warn("sound " + clip + ": cannot load " + file->string() + ": " + sdlError());
    }
    it = streams_.emplace(clip, m).first;
  }
  if (!it->second) return;
  // One clip streams at a time: a second long clip takes the channel over.
  streamVoice_ = 0;
  Mix_VolumeMusic(mixerVolume(volume));
  if (Mix_PlayMusic(it->second, loop ? -1 : 1) != 0) return;
  if (paused_) Mix_PauseMusic();
  streamVoice_ = voice;
}

void SdlAudio::play(std::uint64_t voice, const std::string& clip, float volume, bool loop) {
  if (!open_) return;
  stop(voice);
  if (streams(clip)) return playStream(voice, clip, volume, loop);
  Mix_Chunk* c = chunk(clip);
  if (!c) return;
  // Picking the channel ourselves keeps the channel -> voice table exact: a finished voice's
  // channel can be reused by another voice, and the old voice must not stop the new sound.
  const int ch = freeChannel();
  if (ch < 0) return;  // every channel busy: this sound is dropped, the game goes on
  const auto slot = static_cast<std::size_t>(ch);
  if (channelVoice_[slot] != 0) voices_.erase(channelVoice_[slot]);
  Mix_Volume(ch, mixerVolume(volume));
  if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) return;
  if (paused_) Mix_Pause(ch);
  channelVoice_[slot] = voice;
  voices_[voice] = ch;
}

void SdlAudio::stop(std::uint64_t voice) {
  if (voice != 0 && voice == streamVoice_) {
    Mix_HaltMusic();
    streamVoice_ = 0;
    return;
  }
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  const int ch = it->second;
  if (channelVoice_[static_cast<std::size_t>(ch)] == voice) {
    Mix_HaltChannel(ch);
    channelVoice_[static_cast<std::size_t>(ch)] = 0;
  }
  voices_.erase(it);
}

void SdlAudio::setVolume(std::uint64_t voice, float volume) {
  if (!open_ || voice == 0) return;
  if (voice == streamVoice_) {
    Mix_VolumeMusic(mixerVolume(volume));
    return;
  }
  auto it = voices_.find(voice);
  // A finished voice's channel may carry another voice's sound by now: that one keeps its own.
  if (it != voices_.end() && channelVoice_[static_cast<std::size_t>(it->second)] == voice)
    Mix_Volume(it->second, mixerVolume(volume));
}

void SdlAudio::pauseAll() {
  paused_ = true;
  if (!open_) return;
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void SdlAudio::resumeAll() {
  paused_ = false;
  if (!open_) return;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

bool SdlAudio::voicePlaying(std::uint64_t voice) const {
  if (voice != 0 && voice == streamVoice_) return Mix_PlayingMusic() != 0;
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  return channelVoice_[static_cast<std::size_t>(it->second)] == voice && Mix_Playing(it->second);
}

int SdlAudio::mixVolume(std::uint64_t voice) const {
  if (!voicePlaying(voice)) return -1;
  if (voice == streamVoice_) return Mix_VolumeMusic(-1);
  return Mix_Volume(voices_.at(voice), -1);
}

}  // namespace snack
