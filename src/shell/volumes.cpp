#include "shell/volumes.hpp"

#include <algorithm>

#include "shell/ambient.hpp"

namespace snack {

namespace {
int percentOf(Engine& e, const char* key) { return std::clamp(e.prefs().get(key, 100), 0, 100); }
float fraction(int percent) { return static_cast<float>(percent) / 100.0f; }
}  // namespace

int musicVolume(Engine& e) { return percentOf(e, kMusicVolumeSetting); }
int soundVolume(Engine& e) { return percentOf(e, kSoundVolumeSetting); }

void setMusicVolume(Engine& e, int percent) {
  e.prefs().set(kMusicVolumeSetting, std::clamp(percent, 0, 100));
  applyVolumes(e);
}

void setSoundVolume(Engine& e, int percent) {
  e.prefs().set(kSoundVolumeSetting, std::clamp(percent, 0, 100));
  applyVolumes(e);
}

void applyVolumes(Engine& e) {
  e.mixer().setVolume(SoundBus::Music, BgSoundScript::musicOn(e) ? fraction(musicVolume(e)) : 0.0f);
  e.mixer().setVolume(SoundBus::Effects, fraction(soundVolume(e)));
}

}  // namespace snack
