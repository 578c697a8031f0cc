// snack_icon IN.svg SIZE OUT.png: the game's icon drawn at SIZE x SIZE pixels, as the build
// makes its PNG sizes (the desktop's hicolor theme, the web app's manifest). SDL_image's own
// SVG rasteriser, the one the game draws its sprites with.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: snack_icon IN.svg SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "snack_icon: SIZE must be 16 to 1024, not \"%s\"\n", argv[2]);
    return 2;
  }
  SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "snack_icon: cannot read %s: %s\n", argv[1], SDL_GetError());
    return 1;
  }
  SDL_Surface* icon = IMG_LoadSizedSVG_RW(in, size, size);
  SDL_RWclose(in);
  if (!icon) {
    std::fprintf(stderr, "snack_icon: cannot draw %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  const int saved = IMG_SavePNG(icon, argv[3]);
  SDL_FreeSurface(icon);
  if (saved != 0) {
    std::fprintf(stderr, "snack_icon: cannot write %s: %s\n", argv[3], IMG_GetError());
    return 1;
  }
  return 0;
}
