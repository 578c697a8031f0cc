#include "platform/sdl/window.hpp"

#include <string_view>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/sdl/audio.hpp"
#include "platform/sdl/gl_probe.hpp"

namespace snack {

Window::Window(const WindowConfig& config) : pacer_(SDL_GetPerformanceFrequency()) {
  // Android sends its back key only when asked; Escape works everywhere else.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Asked before this process opens the display: the child must open its own connection. Its
  // answer is kept for the next start, as asking starts a GL driver before the window opens.
  std::optional<bool> cpuGl;
  std::string glKey;
#ifndef __EMSCRIPTEN__
  if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !SDL_WasInit(SDL_INIT_VIDEO)) {
    glKey = glProbeKey();
    cpuGl = cachedGlAnswer(config.glProbeCache, glKey, askGlInAChild);
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());

  int w = std::max(1, config.width), h = std::max(1, config.height);
  SDL_Rect usable{};
  if (!config.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
    // A portrait window taller than a laptop screen would hide the bottom controls.
    const double fit = std::min({1.0, 0.92 * usable.h / h, 0.92 * usable.w / w});
    w = std::max(1, static_cast<int>(std::lround(w * fit)));
    h = std::max(1, static_cast<int>(std::lround(h * fit)));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open the window: " + why);
  }
  Uint32 rflags = SDL_RENDERER_ACCELERATED;
  if (config.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
  if (cpuGl != true) renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  // Asked here too when the answer was "not the CPU", which costs nothing now that the driver
  // is loaded: a kept answer the system has outdated in a way its key missed is put right.
  if (renderer_ && cpuGl != true && drawsOnTheCpu(renderer_)) {
    if (cpuGl) storeGlAnswer(config.glProbeCache, glKey, true);
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    // The window's own pixels, copied to the screen as they are: not through GL either.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    software_ = true;
  }
  if (!renderer_) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot draw in the window: " + why);
  }
}

// A GL driver that rasterises on the CPU (Mesa's llvmpipe, softpipe or swrast, what a machine
// without a GPU gets) spends a core on the 2D blits SDL's own software renderer does far more
// cheaply; an explicit SDL_RENDER_DRIVER choice is left alone.
bool Window::drawsOnTheCpu(SDL_Renderer* r) {
#ifdef __EMSCRIPTEN__
  (void)r;
  return false;  // the browser's WebGL, whatever draws it, is the only way to the page
#else
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string_view(info.name).find("opengl") == std::string_view::npos)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string_view gl(reinterpret_cast<const char*>(name));
  return gl.find("llvmpipe") != std::string_view::npos || gl.find("softpipe") != std::string_view::npos ||
         gl.find("swrast") != std::string_view::npos;
#endif
}

Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::pair<int, int> Window::pixelSize() const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
    SDL_GetWindowSize(window_, &w, &h);
  return {std::max(1, w), std::max(1, h)};
}

void Window::mouseToPixels(int x, int y, float& px, float& py) const {
  // Mouse events come in window points; the game works in drawable pixels.
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const auto [pw, ph] = pixelSize();
  px = static_cast<float>(x) * static_cast<float>(pw) / static_cast<float>(std::max(1, ww));
  py = static_cast<float>(y) * static_cast<float>(ph) / static_cast<float>(std::max(1, wh));
}

bool Window::pump(Engine& engine, bool input) {
  // The engine stepped once since the previous pump, so it has seen what we gave it then.
  if (down_) downSeen_ = true;
  if (releaseQueued_ && downSeen_) {
    down_ = false;
    source_ = Source::None;
    releaseQueued_ = false;
  }
  if (back_) backSeen_ = true;
  if (backUpQueued_ && backSeen_) {
    back_ = false;
    backUpQueued_ = false;
  }

  SDL_Event e;
  engine_ = &engine;
  while (SDL_PollEvent(&e)) handle(e);
  engine_ = nullptr;

  if (blocked_ && down_) swallowed_ = true;
  if (input) {
    InputState& in = engine.input();
    in.pointerDown = down_ && !blocked_ && !swallowed_;
    in.pointer = {x_, y_, 0};
    in.touch = touch_;
    in.backDown = back_;
  }

  const auto [w, h] = pixelSize();
  engine.camera().viewportW = w;
  engine.camera().viewportH = h;

  const int show = engine.systemPointerVisible() ? 1 : 0;
  if (show != cursorShown_) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = show;
  }
  return !quit_;
}

void Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touch screens also send mouse events made from the touches: the finger events
      // already carry them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        float px, py;
        mouseToPixels(e.button.x, e.button.y, px, py);
        press(Source::Mouse, 0, px, py);
      } else {
        release(Source::Mouse, 0);
      }
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      float px, py;
      mouseToPixels(e.motion.x, e.motion.y, px, py);
      moveTo(Source::Mouse, 0, px, py);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto [pw, ph] = pixelSize();
      const float px = e.tfinger.x * static_cast<float>(pw), py = e.tfinger.y * static_cast<float>(ph);
      const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN)
        press(Source::Finger, id, px, py);
      else if (e.type == SDL_FINGERMOTION)
        moveTo(Source::Finger, id, px, py);
      else
        release(Source::Finger, id);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0)
          setBack(true);
        else if (e.type == SDL_KEYUP)
          setBack(false);
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        if (audio_) audio_->pauseAll();
        if (prefs_) prefs_->flush();
        // The release of a press held while focus goes may never arrive.
        if (source_ != Source::None) release(source_, finger_);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
        if (audio_) audio_->resumeAll();
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      background_ = true;
      if (audio_) audio_->pauseAll();
      if (prefs_) prefs_->flush();
      // A press held while the game goes away ends there: its release never comes.
      if (source_ != Source::None) release(source_, finger_);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      if (audio_) audio_->resumeAll();
      frameTime();  // the time away is not game time
      break;
    default:
      break;
  }
}

void Window::press(Source s, std::int64_t finger, float x, float y) {
  // One primary pointer: a second finger, or the mouse during a touch, is not it; it never
  // cancels or moves the first one's drag. Only where the first finger rests on nothing (a
  // palm) does a finger landing on something take the press over.
  if (source_ == Source::Finger && s == Source::Finger && finger != finger_ && !releaseQueued_ && downSeen_ &&
      !swallowed_ && engine_ && engine_->takesOver({x, y, 0})) {
    finger_ = finger;
    x_ = x;
    y_ = y;
    ++touch_;
    return;
  }
  if (source_ != Source::None || releaseQueued_) return;
  source_ = s;
  finger_ = finger;
  down_ = true;
  downSeen_ = false;
  swallowed_ = false;
  x_ = x;
  y_ = y;
}

void Window::moveTo(Source s, std::int64_t finger, float x, float y) {
  // A hovering mouse moves the pointer too; a finger moves it only while it is the primary one.
  const bool mine = source_ == s && (s != Source::Finger || finger_ == finger);
  if (!mine && !(source_ == Source::None && s == Source::Mouse)) return;
  if (releaseQueued_) return;  // keep the tap where it was
  x_ = x;
  y_ = y;
}

void Window::release(Source s, std::int64_t finger) {
  if (source_ != s || (s == Source::Finger && finger_ != finger) || releaseQueued_) return;
  if (swallowed_ || downSeen_) {
    down_ = false;
    source_ = Source::None;
    swallowed_ = false;
  } else {
    releaseQueued_ = true;
  }
}

void Window::setBack(bool down) {
  if (down) {
    if (backUpQueued_) return;
    back_ = true;
    backSeen_ = false;
  } else if (back_) {
    if (backSeen_)
      back_ = false;
    else
      backUpQueued_ = true;
  }
}

float Window::frameTime() {
  const Uint64 now = SDL_GetPerformanceCounter();
  if (lastCounter_ == 0) {
    lastCounter_ = now;
    return 1.0f / 60.0f;
  }
  const double dt =
      static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  return static_cast<float>(std::clamp(dt, 0.0, static_cast<double>(kMaxFrameTime)));
}

void Window::present() { SDL_RenderPresent(renderer_); }

// Where the present waits for the display (vsync) there is nothing left to wait for here; where
// it does not (the software renderer, a driver that refuses vsync) the loop would draw as fast
// as it can, a core's worth of battery for the same picture.
void Window::pace() {
  if (const std::uint32_t ms = pacer_.sleepAfterFrame(SDL_GetPerformanceCounter())) SDL_Delay(ms);
}

}  // namespace snack
