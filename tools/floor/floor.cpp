// The floor under the game's window figures: the same window, renderer and frame pacing as
// the game (src/platform/sdl/window.cpp), only clearing and presenting. What it costs to start
// and to idle, no game can beat.
//   snack_floor [--screen WxH] [--seconds S] [--stats]
#include <SDL.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/process_clock.hpp"
#include "platform/sdl/frame_pacer.hpp"

int main(int argc, char** argv) {
  const double mainBegan = snack::wallClockSeconds();
  int w = 540, h = 960;
  double seconds = 5;
  bool stats = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--screen") && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) {
      ++i;
    } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--stats")) {
      stats = true;
    } else {
      std::fprintf(stderr, "usage: snack_floor [--screen WxH] [--seconds S] [--stats]\n");
      return 2;
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "snack_floor: %s\n", SDL_GetError());
    return 1;
  }
  // The game's fit: at most 92% of the display's usable area.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const double fit = std::min({1.0, 0.92 * usable.h / h, 0.92 * usable.w / w});
    w = std::max(1, static_cast<int>(std::lround(w * fit)));
    h = std::max(1, static_cast<int>(std::lround(h * fit)));
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // What the game takes where the GL driver draws on the CPU (the machines these figures come
  // from): SDL's software renderer straight to the window's pixels. SDL_RENDER_DRIVER chooses.
  SDL_Renderer* renderer = nullptr;
  if (window && SDL_GetHint(SDL_HINT_RENDER_DRIVER))
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (window && !renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    std::fprintf(stderr, "snack_floor: %s\n", SDL_GetError());
    return 1;
  }
  snack::FramePacer pacer(SDL_GetPerformanceFrequency());
  const Uint64 startTicks = SDL_GetPerformanceCounter();
  const double runFor = seconds * static_cast<double>(SDL_GetPerformanceFrequency());
  double firstShown = 0, sinceExec = 0;
  rusage before{};
  long frames = 0;
  for (bool quit = false; !quit && static_cast<double>(SDL_GetPerformanceCounter() - startTicks) < runFor;) {
    for (SDL_Event e; SDL_PollEvent(&e);) quit = quit || e.type == SDL_QUIT;
    SDL_SetRenderDrawColor(renderer, 250, 236, 210, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (frames++ == 0) {
      firstShown = snack::wallClockSeconds();
      sinceExec = snack::secondsSinceProcessStart().value_or(0);
      getrusage(RUSAGE_SELF, &before);
    }
    if (const Uint32 ms = pacer.sleepAfterFrame(SDL_GetPerformanceCounter())) SDL_Delay(ms);
  }
  if (stats) {
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    const double wall = snack::wallClockSeconds() - firstShown;
    std::printf("floor: first frame shown %.1f ms after the process started, %.1f ms after main began, at clock %.6f\n",
                sinceExec * 1000, (firstShown - mainBegan) * 1000, firstShown);
    std::printf("floor: %ld frames at %dx%d, %.1f%% of a core after the first\n", frames, w, h,
                wall > 0 ? 100 * (cpu(after) - cpu(before)) / wall : 0.0);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
