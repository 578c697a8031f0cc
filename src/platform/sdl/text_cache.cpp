#include "platform/sdl/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/core/errors.hpp"
#include "platform/sdl/sdl_util.hpp"

namespace snack {

namespace {

constexpr int kOpenPt = 100;  // the size fonts are opened and measured at

std::size_t index(TextScript s) { return static_cast<std::size_t>(s); }

// The letter whose top gives a script's height: a capital, or a letter under the headline.
char32_t heightLetter(TextScript s) {
  switch (s) {
    case TextScript::Devanagari: return 0x915;  // क
    case TextScript::Bengali: return 0x995;     // ক
    case TextScript::Latin: break;
  }
  return 'H';
}

bool inkInRows(const SDL_Surface& s, int from, int to) {
  const SDL_PixelFormat& f = *s.format;
  if (f.BytesPerPixel != 4 || f.Amask == 0) return false;
  for (int y = std::max(0, from); y <= std::min(s.h - 1, to); ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.w; ++x)
      if (row[x] & f.Amask) return true;
  }
  return false;
}

}  // namespace

TextCache::Library::Library() {
  if (TTF_Init() != 0) throw DataError("cannot start the font library: " + sdlError());
}
TextCache::Library::~Library() { TTF_Quit(); }

// SDL_ttf needs fonts closed before TTF_Quit, so a font must go before the Library that started
// it.
void TextCache::FontCloser::operator()(TTF_Font* f) const { TTF_CloseFont(f); }

TextCache::TextCache(TextureHost& host, const Settings& settings, std::span<const FontFile> fonts)
    : host_(host), fonts_(fonts.begin(), fonts.end()) {
  std::vector<std::string> tried;
  const char* name = "DejaVu Sans Bold";
  for (const FontFile& f : fonts_) {
    if (f.script != TextScript::Latin) continue;
    name = f.name;
    if (settings.fontPath.empty()) tried.emplace_back(f.path);
  }
  // A font the player asked for is not silently replaced.
  if (!settings.fontPath.empty()) tried.push_back(settings.fontPath);
  std::string why;
  Face& main = faces_[index(TextScript::Latin)];
  for (const auto& path : tried)
    if (open(main, TextScript::Latin, path, why)) break;
  if (!main.font) {
    std::string list;
    for (const auto& p : tried) list += (list.empty() ? "" : ", ") + p;
    throw DataError(std::string("font ") + name + " not found (tried " + list + ")" + why);
  }
}

bool TextCache::open(Face& face, TextScript script, const std::string& path, std::string& why) {
  face.looked = true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  face.font.reset(TTF_OpenFont(path.c_str(), kOpenPt));
  if (!face.font) {
    why = ": " + sdlError();
    return false;
  }
  TTF_Font* f = face.font.get();
  face.file = path;
  face.pt = kOpenPt;
  face.outline = 0;
  face.ascent = TTF_FontAscent(f);
  face.height = TTF_FontHeight(f);
#if defined(SDL_TTF_VERSION_ATLEAST)
#if SDL_TTF_VERSION_ATLEAST(2, 20, 0)
  // Shaped as its script (conjuncts, vowel signs before their consonant, kerning). A font
  // library built without the shaper refuses, and draws the letters one by one.
  TTF_SetFontScriptName(f, scriptTag(script));
  TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
#endif
#endif
  int minx, maxx, miny, maxy, adv;
  if (TTF_GlyphMetrics32(f, heightLetter(script), &minx, &maxx, &miny, &maxy, &adv) == 0 && maxy > 0)
    face.capPerPt = static_cast<float>(maxy) / static_cast<float>(kOpenPt);
  return true;
}

void TextCache::lookFor(TextScript script) {
  Face& face = faces_[index(script)];
  std::string list, why;
  const char* name = scriptName(script);
  for (const FontFile& f : fonts_) {
    if (f.script != script) continue;
    name = f.name;
    if (open(face, script, f.path, why)) return;
    list += (list.empty() ? "" : ", ") + std::string(f.path);
  }
  face.looked = true;
  warnings_.push_back(std::string("no font for ") + scriptName(script) + " text: " + name + " not found (tried " +
                      (list.empty() ? "no place" : list) + ")" + why + "; its letters show as boxes");
}

TTF_Font* TextCache::fontFor(TextScript script) {
  Face& face = faces_[index(script)];
  if (!face.looked) lookFor(script);
  return face.font ? face.font.get() : faces_[index(TextScript::Latin)].font.get();
}

std::vector<TextRun> TextCache::runs(std::string_view line) {
  return textRuns(line, [this](TextScript s, char32_t c) {
    Face& face = faces_[index(s)];
    if (!face.looked) lookFor(s);
    return face.font && TTF_GlyphIsProvided32(face.font.get(), c) != 0;
  });
}

TTF_Font* TextCache::sized(Face& face, int px, int outlinePx) {
  TTF_Font* font = face.font.get();
  const int pt = std::max(1, static_cast<int>(std::lround(static_cast<float>(px) / face.capPerPt)));
  if (pt != face.pt) {
    if (face.outline != 0) {
      TTF_SetFontOutline(font, 0);
      face.outline = 0;
    }
    TTF_SetFontSize(font, pt);
    face.pt = pt;
    face.ascent = TTF_FontAscent(font);
    face.height = TTF_FontHeight(font);
  }
  if (outlinePx != face.outline) {
    TTF_SetFontOutline(font, outlinePx);
    face.outline = outlinePx;
  }
  return font;
}

SurfaceHandle TextCache::render(Face& face, const char* text, bool multiline, unsigned rgba, int px, int outlinePx) {
  TTF_Font* font = sized(face, px, outlinePx);
  SurfaceHandle s{multiline ? TTF_RenderUTF8_Blended_Wrapped(font, text, toColor(rgba), 0)
                            : TTF_RenderUTF8_Blended(font, text, toColor(rgba))};
  if (s) SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_BLEND);
  return s;
}

int TextCache::baselineIn(const SDL_Surface& s, const Face& face, int outlinePx) const {
  const int base = outlinePx + face.ascent, plain = face.height + 2 * outlinePx;
  if (s.h <= plain) return base;
  // The font library made the picture taller for glyphs reaching past the font's lines:
  // above them when ink reaches its top rows and not its bottom ones (grown both ways, which
  // is rare, counts as below).
  const bool top = inkInRows(s, 0, outlinePx), bottom = inkInRows(s, s.h - 1 - outlinePx, s.h - 1);
  return top && !bottom ? base + (s.h - plain) : base;
}

TextCache::Picture TextCache::rasterise(const std::string& text, int px, unsigned color, unsigned outline) {
  // The outline's thickness follows the main font's size, whichever fonts draw the text.
  Face& main = faces_[index(TextScript::Latin)];
  const int pt = std::max(1, static_cast<int>(std::lround(static_cast<float>(px) / main.capPerPt)));
  const int o = (outline & 0xffu) ? std::max(1, static_cast<int>(std::lround(pt * 0.06f))) : 0;
  TextScript script = TextScript::Latin;
  if (!onlyMainScript(text)) {
    const std::vector<TextRun> all = runs(text);
    if (all.size() != 1) return compose(text, px, color, outline, o);
    script = all.front().script;
  }
  // All of it in one font: as the font library lays it out, lines and all.
  Face& face = faces_[index(script)].font ? faces_[index(script)] : main;
  const bool multiline = text.find('\n') != std::string::npos;
  SurfaceHandle surf = render(face, text.c_str(), multiline, color, px, 0);
  if (!surf) return {};
  int ascent = multiline ? face.ascent : baselineIn(*surf, face, 0);
  if (o > 0) {
    // The outline is the same text drawn fatter underneath, the fill on its baseline.
    if (SurfaceHandle rim = render(face, text.c_str(), multiline, outline, px, o)) {
      const int rimBase = multiline ? o + face.ascent : baselineIn(*rim, face, o);
      SDL_Rect at{o, rimBase - ascent, surf->w, surf->h};
      SDL_BlitSurface(surf.get(), nullptr, rim.get(), &at);
      surf = std::move(rim);
      ascent = rimBase;
    }
  }
  return {std::move(surf), ascent};
}

TextCache::Picture TextCache::compose(const std::string& text, int px, unsigned color, unsigned outline, int o) {
  std::vector<Piece> rims, fills;
  int lineSkip = 0, line = 0;
  for (std::size_t from = 0; from <= text.size(); ++line) {
    const std::size_t to = std::min(text.find('\n', from), text.size());
    const std::string_view l = std::string_view(text).substr(from, to - from);
    int x = 0;
    for (const TextRun& r : runs(l)) {
      Face& face = faces_[index(r.script)].font ? faces_[index(r.script)] : faces_[index(TextScript::Latin)];
      const std::string part(l.substr(r.begin, r.end - r.begin));
      SurfaceHandle fill = render(face, part.c_str(), false, color, px, 0);
      if (!fill) continue;  // nothing to draw (a lone carriage return)
      lineSkip = std::max(lineSkip, TTF_FontLineSkip(face.font.get()));
      const int fillBase = baselineIn(*fill, face, 0), w = fill->w;
      if (o > 0) {
        if (SurfaceHandle rim = render(face, part.c_str(), false, outline, px, o)) {
          const int rimBase = baselineIn(*rim, face, o);
          rims.push_back({std::move(rim), x, rimBase, line});
        }
      }
      fills.push_back({std::move(fill), x + o, fillBase, line});
      x += w;
    }
    from = to + 1;
  }
  if (fills.empty()) return {};
  // Each line's baseline a line's skip below the last; the picture holds every piece.
  int top = 0, bottom = 0, width = 0;
  bool firstPiece = true;
  for (const auto* list : {&rims, &fills}) {
    for (const Piece& p : *list) {
      const int y = p.line * lineSkip - p.baseline;
      top = firstPiece ? y : std::min(top, y);
      bottom = firstPiece ? y + p.surface->h : std::max(bottom, y + p.surface->h);
      width = std::max(width, p.x + p.surface->w);
      firstPiece = false;
    }
  }
  SurfaceHandle out{SDL_CreateRGBSurfaceWithFormat(0, width, bottom - top, 32, SDL_PIXELFORMAT_ARGB8888)};
  if (!out) return {};
  // Clear in the colour drawn first, so that the blending at the pieces' soft edges keeps it.
  const SDL_Color under = toColor(o > 0 ? outline : color);
  SDL_FillRect(out.get(), nullptr, SDL_MapRGBA(out->format, under.r, under.g, under.b, 0));
  for (const auto* list : {&rims, &fills}) {
    for (const Piece& p : *list) {
      SDL_Rect at{p.x, p.line * lineSkip - p.baseline - top, p.surface->w, p.surface->h};
      SDL_BlitSurface(p.surface.get(), nullptr, out.get(), &at);
    }
  }
  return {std::move(out), -top};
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
  Picture pic = rasterise(text, px, color, outline);
  if (!pic.surface) return nullptr;
  TextureHandle tex = makeTexture(host_.r, pic.surface.get());
  TextTexture tt{key, {std::move(tex), pic.surface->w, pic.surface->h, host_.frame, false, host_.newId()}, pic.ascentPx};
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
