// SDL backend: window, renderer, input, audio and screenshots; the only code that includes SDL.
#pragma once
// The game's window: SDL set-up, the renderer it draws with, real frame time, and input.
// Mouse and touch are one primary pointer; Escape and the system back key are the back key.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/engine/engine.hpp"
#include "platform/sdl/frame_pacer.hpp"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace snack {

class SdlAudio;

struct WindowConfig {
  int width = 540, height = 960;  // portrait, in screen points; shrunk to fit a small display
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Snack Cart";
  /// Where the answer to "does GL draw on the CPU here" is kept between starts (in the data
  /// folder); empty: asked at every start.
  std::filesystem::path glProbeCache;
};

class Window {
 public:
  /// Throws std::runtime_error when SDL cannot give a window or a renderer.
  explicit Window(const WindowConfig& config = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  /// The drawable size in pixels (larger than the window's size on a high-DPI screen).
  std::pair<int, int> pixelSize() const;
  bool software() const { return software_; }

  /// Audio to pause while the window is in the background.
  void setAudio(SdlAudio* audio) { audio_ = audio; }
  /// Stored integers to write out when the window goes to the background (the player may
  /// never come back to it: a phone ends such apps without a word).
  void setStoredInts(StoredInts* prefs) { prefs_ = prefs; }
  /// While an advert covers the game, the game sees no pointer; a press that was held when
  /// the advert came up stays away from the game until the finger lifts.
  void setPointerBlocked(bool blocked) { blocked_ = blocked; }

  /// Handles pending events and writes the pointer, the back key and the viewport into the
  /// engine. Call once before each engine step. False once the player closed the window.
  /// With `input` false the pointer and back key are left alone (an input script plays them).
  bool pump(Engine& engine, bool input = true);
  /// One event, as pump() handles it (tests feed events through here).
  void handle(const SDL_Event& e);
  /// Real seconds since the previous call, clamped to 0.1 so a stall never jumps the game.
  float frameTime();
  /// Shows the frame.
  void present();
  /// Waits for the next frame's time where vsync did not: frames are paced to 60 a second.
  /// Not in a page, where the browser's animation frame paces the game.
  void pace();
  bool focused() const { return focused_; }
  /// Between the system's "going to the background" and "back in the foreground" (a phone's
  /// app switch; in a page, the page hidden): the game stands still, its sound paused.
  bool inBackground() const { return background_; }

  static constexpr float kMaxFrameTime = 0.1f;

  /// Whether `r` is SDL's OpenGL renderer on a driver that rasterises on the CPU (Mesa's
  /// llvmpipe, softpipe or swrast); false when SDL_RENDER_DRIVER chose the renderer.
  static bool drawsOnTheCpu(SDL_Renderer* r);

 private:
  FramePacer pacer_;
  StoredInts* prefs_ = nullptr;
  enum class Source { None, Mouse, Finger };
  void press(Source s, std::int64_t finger, float x, float y);
  void moveTo(Source s, std::int64_t finger, float x, float y);
  void release(Source s, std::int64_t finger);
  void setBack(bool down);
  void mouseToPixels(int x, int y, float& px, float& py) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SdlAudio* audio_ = nullptr;
  bool software_ = false;
  bool quit_ = false;
  bool focused_ = true;
  bool background_ = false;
  bool blocked_ = false;

  // The primary pointer. A press and its release inside one frame are spread over two
  // frames so the game still sees the tap; the same for the back key.
  Source source_ = Source::None;
  std::int64_t finger_ = 0;
  bool down_ = false, downSeen_ = false, releaseQueued_ = false, swallowed_ = false;
  std::uint32_t touch_ = 0;  // which finger holds the pointer (InputState::touch)
  const Engine* engine_ = nullptr;  // during pump: whether a new finger takes the press over
  float x_ = 0, y_ = 0;
  bool back_ = false, backSeen_ = false, backUpQueued_ = false;

  int cursorShown_ = -1;
  std::uint64_t lastCounter_ = 0;
};

}  // namespace snack
