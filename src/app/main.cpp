#include <cstdlib>
#include <exception>
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/headless.hpp"
#include "app/options.hpp"
#include "app/window.hpp"

namespace {

bool hasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

int run(int argc, char** argv) {
  snack::Options options;
  try {
    options = snack::parseOptions(argc, argv);
  } catch (const snack::UsageError& e) {
    std::cerr << "snackcart: " << e.what() << "\n\n" << snack::usage();
    return 2;
  }
  if (options.help) {
    std::cout << snack::usage();
    return 0;
  }
#ifdef __EMSCRIPTEN__
  // In a browser page: the page is the window, and the assets are in its data file.
  if (!options.assets) options.assets = "/assets";
  return snack::runWindow(options);
#endif
  if (!options.assets) options.assets = snack::resolveAssetDir(options, argc > 0 ? argv[0] : "");
  if (!options.headless && hasDisplay()) return snack::runWindow(options);
  if (!options.headless) std::cerr << "no display found: running headless\n";
  return snack::runHeadless(options);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Textures and decoded pictures come and go by the megabyte: each gets a mapping of its own,
  // returned to the system when freed. glibc would otherwise raise the threshold after the
  // first such free and serve the rest from its heap, which keeps what it once held.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  // Whatever stops the game, the player gets one line and a status, never an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "snackcart: " << e.what() << '\n';
  } catch (...) {
    std::cout << std::flush;
    std::cerr << "snackcart: stopped by an unknown error\n";
  }
  return 1;
}
