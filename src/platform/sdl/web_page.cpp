// The game in a browser page: see web_page.hpp. Compiled only by emscripten.
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web_page.hpp"

#include <SDL.h>
#include <algorithm>
#include <emscripten.h>

namespace snack {
namespace {

// 1 found (value in *out), 0 not there, 2 not a whole number, 3 storage refused.
EM_JS(int, snack_storage_get, (const char* key, int* out), {
  try {
    const v = window.localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    if (!/^-?[0-9]{1,10}$/.test(v)) return 2;
    const n = Number(v);
    if (n < -2147483648 || n > 2147483647) return 2;
    HEAP32[out >> 2] = n;
    return 1;
  } catch (e) {
    return 3;
  }
});

EM_JS(int, snack_storage_set, (const char* key, int value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), String(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// The stored value (a set's `value` when `isSet`, else the item read, 0 when absent or not a
// whole number) plus `delta`, held within the int range, written back in this one step: no
// other script of this page runs between the read and the write (another tab's write shows
// here once the browser has passed it on). 1 written (the new value in *out), 0 storage refused.
EM_JS(int, snack_storage_change, (const char* key, int isSet, int value, double delta, int* out), {
  try {
    const name = UTF8ToString(key);
    let base = value;
    if (!isSet) {
      const v = window.localStorage.getItem(name);
      base = v !== null && /^-?[0-9]{1,10}$/.test(v) ? Number(v) : 0;
      if (base < -2147483648 || base > 2147483647) base = 0;
    }
    const n = Math.min(2147483647, Math.max(-2147483648, base + delta));
    window.localStorage.setItem(name, String(n));
    HEAP32[out >> 2] = n;
    return 1;
  } catch (e) {
    return 0;
  }
});

// The browser's preferred languages, comma-separated, into `out`; returns the bytes the whole
// list needs.
EM_JS(int, snack_languages, (char* out, int size), {
  const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
  const text = Array.from(list).join(",");
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});

}  // namespace

std::vector<std::string> browserLanguages() {
  char buffer[512];
  const int n = snack_languages(buffer, sizeof buffer);
  // A list longer than the buffer is cut at a whole tag: the first few are what count.
  std::string text(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
  if (n >= static_cast<int>(sizeof buffer)) text.erase(std::min(text.size(), text.rfind(',')));
  return preferenceList(text, ',');
}

BrowserStoredInts::BrowserStoredInts(std::function<void(const std::string&)> warn, std::string prefix)
    : warn_(std::move(warn)), prefix_(std::move(prefix)) {}

void BrowserStoredInts::report(const std::string& text) {
  if (warn_ && reported_.insert(text).second) warn_(text);
}

int BrowserStoredInts::get(const std::string& key, int fallback) {
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  if (absent_.count(key)) return fallback;
  int value = 0;
  switch (snack_storage_get((prefix_ + key).c_str(), &value)) {
    case 1:
      values_[key] = value;
      return value;
    case 2:
      report("the browser's storage: " + prefix_ + key + " is not a whole number; ignored");
      break;
    case 3:
      report("the browser's storage cannot be read: settings are not kept");
      break;
    default:
      break;
  }
  absent_.insert(key);
  return fallback;
}

void BrowserStoredInts::set(const std::string& key, int value) {
  values_[key] = value;
  absent_.erase(key);
  changed_[key].then({value, 0});
}

void BrowserStoredInts::add(const std::string& key, int delta) {
  if (delta == 0) return;
  values_[key] = addWithin(get(key, 0), delta);
  absent_.erase(key);
  changed_[key].then({std::nullopt, delta});
}

void BrowserStoredInts::flush() {
  for (auto it = changed_.begin(); it != changed_.end();) {
    const StoredChange& c = it->second;
    if (!c.value && c.delta == 0) {  // additions that cancelled out
      it = changed_.erase(it);
      continue;
    }
    const std::string item = prefix_ + it->first;
    int now = 0;
    const bool ok = c.delta == 0 ? snack_storage_set(item.c_str(), *c.value) != 0
                                 : snack_storage_change(item.c_str(), c.value ? 1 : 0, c.value.value_or(0),
                                                        static_cast<double>(c.delta), &now) != 0;
    if (!ok) {
      // Kept in changed_: the next frame that changes something tries again.
      report("the browser's storage refused a write: settings may not be kept");
      return;
    }
    // Another tab's additions show in the count from now on.
    if (c.delta != 0) values_[it->first] = now;
    it = changed_.erase(it);
  }
}

}  // namespace snack

// The page hidden or shown again (web/index.html calls this on visibilitychange): the system's
// going to the background and coming back, as a phone's app switch sends them.
extern "C" EMSCRIPTEN_KEEPALIVE void snack_web_visible(int visible) {
  SDL_Event e{};
  e.type = visible ? SDL_APP_DIDENTERFOREGROUND : SDL_APP_WILLENTERBACKGROUND;
  SDL_PushEvent(&e);
}

// The browser's back gesture (web/index.html calls this on popstate): a press and a release of
// the system back key, which the window spreads over two frames like any quick tap. It lives
// beside BrowserStoredInts, which the page's game always uses, so the link keeps it.
extern "C" EMSCRIPTEN_KEEPALIVE void snack_web_back() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  e.key.keysym.sym = SDLK_AC_BACK;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}
#endif
