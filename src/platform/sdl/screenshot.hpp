#pragma once
// Frames drawn without a display: a software renderer on a memory surface, saved as PNG.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/sdl/adcard.hpp"
#include "platform/sdl/renderer.hpp"

struct SDL_Surface;

namespace snack {

class OffscreenRenderer {
 public:
  /// Throws DataError for a missing font, std::runtime_error when SDL cannot draw.
  OffscreenRenderer(const AssetCatalogue& assets, const Settings& settings, int width, int height);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  /// Draws the frame as the window would: the game, and the card of an advert on screen.
  void draw(Engine& engine, const SimulatedAdSdk* ads = nullptr);
  /// Throws std::runtime_error naming the file when it cannot be written.
  void savePng(const std::filesystem::path& file) const;
  /// The drawn pixel as 0xRRGGBBAA.
  unsigned pixel(int x, int y) const;
  /// Whether the other target's last frame has the same pixels (and size) as this one's.
  bool samePicture(const OffscreenRenderer& other) const;
  int width() const { return width_; }
  int height() const { return height_; }
  Renderer& renderer() { return *renderer_; }

 private:
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  AdCardClock clock_;
};

/// One frame of the engine saved as a PNG of w x h pixels.
void renderToPng(Engine& engine, const AssetCatalogue& assets, const Settings& settings, int w, int h,
                 const std::string& file);

}  // namespace snack
