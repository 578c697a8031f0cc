#pragma once
// Small SDL helpers the drawing units share; included by .cpp files only, so no header
// outside src/platform/sdl pulls SDL in.
#include <SDL.h>

#include <string>

namespace snack {

inline SDL_Color toColor(unsigned rgba) {
  return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
          static_cast<Uint8>(rgba)};
}

/// A float as a whole number of pixels, clamped: casting one beyond int's range is undefined.
inline int pixels(float v) {
  if (!(v > -1073741824.0f)) return v != v ? 0 : -1073741824;
  if (!(v < 1073741824.0f)) return 1073741824;
  return static_cast<int>(v);
}

inline std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

}  // namespace snack
