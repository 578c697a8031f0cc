#include "platform/sdl/system.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace snack {

bool isWebAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool scheme = lower.starts_with("https://") || lower.starts_with("http://");
  // Control characters and spaces never belong in an address and could split an argument.
  const bool clean =
      std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
  return scheme && clean && url.size() > url.find("://") + 3;  // something after the scheme
}

void SdlBrowser::open(const std::string& url) {
  if (!isWebAddress(url)) {
    if (warn_) warn_("not a web address, not opened: " + url);
    return;
  }
#ifdef __EMSCRIPTEN__
  // In a page: a new tab, which learns nothing of the game's page (no opener, no referrer).
  // The gate's tap is still the page's user gesture here, so the browser lets the tab open.
  const int opened = EM_ASM_INT({
    try {
      window.open(UTF8ToString($0), "_blank", "noopener,noreferrer");
      return 1;
    } catch (e) {
      return 0;
    }
  }, url.c_str());
  if (!opened && warn_) warn_("cannot open " + url + " in a new tab");
#else
  if (SDL_OpenURL(url.c_str()) != 0 && warn_) warn_("cannot open " + url + ": " + SDL_GetError());
#endif
}

std::filesystem::path prefsFolder() {
  char* p = SDL_GetPrefPath("SnackCart", "snackcart");
  if (!p) return {};
  std::filesystem::path out(p);
  SDL_free(p);
  return out;
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

long peakResidentKiB() {
#if defined(__linux__)
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) return usage.ru_maxrss;
#endif
  return 0;
}

}  // namespace snack
