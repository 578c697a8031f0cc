#include "platform/sdl/screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <stdexcept>

namespace snack {

OffscreenRenderer::OffscreenRenderer(const AssetCatalogue& assets, const Settings& settings, int width,
                                     int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
  // ARGB8888 is the software blitters' fastest format.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  // With no surface sdl_ stays null, so the check below catches either failure.
  if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    // Copied before the clean-up, as later SDL calls may overwrite the message.
    const std::string why = SDL_GetError();
    if (surface_) SDL_FreeSurface(surface_);
    throw std::runtime_error("cannot draw off screen: " + why);
  }
  // A constructor that throws gets no destructor call, so both SDL objects are released here.
  try {
    renderer_ = std::make_unique<Renderer>(sdl_, assets, settings);
  } catch (...) {
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
    throw;
  }
}

OffscreenRenderer::~OffscreenRenderer() {
  renderer_.reset();  // its textures belong to the SDL renderer
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
}

void OffscreenRenderer::draw(Engine& engine, const SimulatedAdSdk* ads) {
  drawFrame(*renderer_, engine, ads, clock_);
  // SDL batches its drawing; unflushed commands would be missing from the surface.
  SDL_RenderFlush(sdl_);
}

void OffscreenRenderer::savePng(const std::filesystem::path& file) const {
  if (IMG_SavePNG(surface_, file.c_str()) != 0)
    throw std::runtime_error("cannot write screenshot " + file.string() + ": " + SDL_GetError());
}

unsigned OffscreenRenderer::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Rows lie pitch bytes apart, which can exceed width * 4, so the step is in bytes.
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
  Uint8 r, g, b, a;
  SDL_GetRGBA(v, surface_->format, &r, &g, &b, &a);
  // For example, r 0x12, g 0x34, b 0x56, a 0xFF give 0x123456FF.
  return (unsigned{r} << 24) | (unsigned{g} << 16) | (unsigned{b} << 8) | a;
}

bool OffscreenRenderer::samePicture(const OffscreenRenderer& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  for (int y = 0; y < height_; ++y) {
    const auto* a = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    const auto* b = static_cast<const Uint8*>(other.surface_->pixels) + y * other.surface_->pitch;
    if (std::memcmp(a, b, static_cast<std::size_t>(width_) * 4) != 0) return false;
  }
  return true;
}

void renderToPng(Engine& engine, const AssetCatalogue& assets, const Settings& settings, int w, int h,
                 const std::string& file) {
  OffscreenRenderer r(assets, settings, w, h);
  r.draw(engine);
  r.savePng(file);
}

}  // namespace snack
