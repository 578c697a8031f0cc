#pragma once
// The grown-ups' volumes: the music's and every other sound's, each a stored percent. The
// parents' corner sets them; every run starts with them.
#include "platform/engine/engine.hpp"

namespace snack {

/// Stored percents, 0 (off) to 100; absent is 100, a stored value outside is held to the range.
inline constexpr const char* kMusicVolumeSetting = "musicVolume";
inline constexpr const char* kSoundVolumeSetting = "soundVolume";

int musicVolume(Engine& e);
int soundVolume(Engine& e);
/// Store the percent (held to 0..100) and apply it now, to the sounds playing too.
void setMusicVolume(Engine& e, int percent);
void setSoundVolume(Engine& e, int percent);

/// Sets the engine's music and effects buses from the stored percents and the child's music
/// toggle ("music": while it is off the music is silent whatever its volume says).
void applyVolumes(Engine& e);

}  // namespace snack
