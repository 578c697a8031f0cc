// The floor: what a window of the game's size costs on this machine when a frame only clears
// and presents. It opens the window as the game does (fitted to 92% of the display, the
// software renderer on the window's own pixels, as the game takes where GL draws on the CPU)
// and paces frames with the game's FramePacer; at the end it prints its share of a core.
//   snack_floor [--screen WxH] [--seconds S]
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/sdl/frame_pacer.hpp"

int main(int argc, char** argv) {
  int w = 540, h = 960;
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--screen") == 0 && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
      continue;
    if (std::strcmp(argv[i], "--seconds") == 0 && (seconds = std::atof(argv[i + 1])) > 0) continue;
    std::fprintf(stderr, "usage: snack_floor [--screen WxH] [--seconds S]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "floor: %s\n", SDL_GetError()), 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const double fit = std::min({1.0, 0.92 * usable.h / h, 0.92 * usable.w / w});
    w = std::max(1, static_cast<int>(std::lround(w * fit)));
    h = std::max(1, static_cast<int>(std::lround(h * fit)));
  }
  SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!r) return std::fprintf(stderr, "floor: %s\n", SDL_GetError()), 1;
  snack::FramePacer pacer(SDL_GetPerformanceFrequency());
  const Uint64 start = SDL_GetPerformanceCounter(), freq = SDL_GetPerformanceFrequency();
  const std::clock_t cpu0 = std::clock();
  long frames = 0;
  for (bool quit = false; !quit && SDL_GetPerformanceCounter() - start < static_cast<Uint64>(seconds * freq); ++frames) {
    for (SDL_Event e; SDL_PollEvent(&e);) quit = quit || e.type == SDL_QUIT;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (const Uint32 ms = pacer.sleepAfterFrame(SDL_GetPerformanceCounter())) SDL_Delay(ms);
  }
  const double wall = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  std::printf("floor at %dx%d: %ld frames in %.1f s, %.1f%% of a core\n", w, h, frames, wall, 100 * cpu / wall);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
