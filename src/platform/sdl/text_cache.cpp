/*
 * Turns strings into textures and keeps them, keyed by text and then by pixel size, colour and
 * outline. The constructor opens one font at 100 pt and measures its capital H, which lets get
 * convert a wanted capital height into a point size. A lookup that finds a match only marks it as
 * used in the current frame; otherwise the text is rendered, uploaded and added to the byte count.
 * The evict method uses those frame marks to drop idle textures and lower the count again.
 */
#include "platform/sdl/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "platform/core/errors.hpp"
#include "platform/sdl/sdl_util.hpp"

namespace snack {

namespace {

// Tried in this order when the settings name no font: Debian, Arch, Fedora.
constexpr std::array kFontFallbacks = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf",
};

}  // namespace

TextCache::Library::Library() {
  if (TTF_Init() != 0) throw DataError("cannot start the font library: " + sdlError());
}
TextCache::Library::~Library() { TTF_Quit(); }

// SDL_ttf needs fonts closed before TTF_Quit, so a font must go before the Library that started
// it.
void TextCache::FontCloser::operator()(TTF_Font* f) const { TTF_CloseFont(f); }

TextCache::TextCache(TextureHost& host, const Settings& settings) : host_(host) {
  std::vector<std::string> tried;
  if (!settings.fontPath.empty()) {
    tried.push_back(settings.fontPath);  // a font the player asked for is not silently replaced
  } else {
    for (const char* p : kFontFallbacks) tried.emplace_back(p);
  }
  // Holds the last open error; stays empty when no candidate was a regular file.
  std::string why;
  for (const auto& path : tried) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    font_.reset(TTF_OpenFont(path.c_str(), 100));
    if (font_) {
      fontFile_ = path;
      break;
    }
    why = ": " + sdlError();
  }
  if (!font_) {
    std::string list;
    for (const auto& p : tried) list += (list.empty() ? "" : ", ") + p;
    throw DataError("font DejaVu Sans Bold not found (tried " + list + ")" + why);
  }
  fontPt_ = 100;
  int minx, maxx, miny, maxy, adv;
  if (TTF_GlyphMetrics32(font_.get(), 'H', &minx, &maxx, &miny, &maxy, &adv) == 0 && maxy > 0)
    capPerPt_ = static_cast<float>(maxy) / 100.0f;
}

const TextTexture* TextCache::get(const std::string& text, int px, unsigned color, unsigned outline) {
  const TextTexture::Key key{px, color, outline};
  auto& list = texts_[text];
  for (auto& t : list) {
    if (t.key == key) {
      t.t.lastUsed = host_.frame;
      return &t;
    }
  }
  TTF_Font* font = font_.get();
  // px is the height of a capital H, not the point size: with capPerPt_ at 0.75, 30 px gives 40
  // pt, and the outline is then 40 * 0.06 = 2.4, rounded to 2. A zero low byte in outline means
  // none.
  const int pt = std::max(1, static_cast<int>(std::lround(static_cast<float>(px) / capPerPt_)));
  const int o = (outline & 0xffu) ? std::max(1, static_cast<int>(std::lround(pt * 0.06f))) : 0;
  if (pt != fontPt_) {
    TTF_SetFontSize(font, pt);
    fontPt_ = pt;
  }
  const bool multiline = text.find('\n') != std::string::npos;
  auto render = [&](unsigned rgba, int outlinePx) {
    if (outlinePx != fontOutline_) {
      TTF_SetFontOutline(font, outlinePx);
      fontOutline_ = outlinePx;
    }
    // Wrap width 0 breaks lines only at the newlines in the text.
    return SurfaceHandle{multiline ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), toColor(rgba), 0)
                                   : TTF_RenderUTF8_Blended(font, text.c_str(), toColor(rgba))};
  };
  SurfaceHandle surf = render(color, 0);
  if (!surf) return nullptr;
  // Stays false if the rim cannot be rendered: the plain text is used and the ascent gets no
  // offset.
  bool outlined = false;
  if (o > 0) {
    // The outline is the same text drawn fatter underneath, offset by its own thickness.
    if (SurfaceHandle rim = render(outline, o)) {
      SDL_SetSurfaceBlendMode(surf.get(), SDL_BLENDMODE_BLEND);
      SDL_Rect at{o, o, surf->w, surf->h};
      SDL_BlitSurface(surf.get(), nullptr, rim.get(), &at);
      surf = std::move(rim);
      outlined = true;
    }
  }
  TextureHandle tex = makeTexture(host_.r, surf.get());
  TextTexture tt{key, {std::move(tex), surf->w, surf->h, host_.frame, false, host_.newId()},
                 TTF_FontAscent(font) + (outlined ? o : 0)};
  // Nothing is stored or counted on failure, so the next call tries again.
  if (!tt.t.tex) return nullptr;
  bytes_ += tt.t.bytes();
  ++host_.stats.rasterised;
  list.push_back(std::move(tt));
  return &list.back();
}

void TextCache::evict(std::uint64_t idleBefore) {
  for (auto it = texts_.begin(); it != texts_.end();) {
    std::erase_if(it->second, [&](TextTexture& t) {
      // With idleBefore 100, a texture last used in frame 99 goes and one from frame 100 stays.
      if (t.t.lastUsed >= idleBefore) return false;
      bytes_ -= std::min(bytes_, t.t.bytes());
      return true;
    });
    // Also clears the empty lists get leaves behind when rendering fails.
    it = it->second.empty() ? texts_.erase(it) : std::next(it);
  }
}

}  // namespace snack
