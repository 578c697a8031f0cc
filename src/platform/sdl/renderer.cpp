#include "platform/sdl/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>

#include "platform/core/errors.hpp"

namespace snack {

namespace {

// Tried in this order when the settings name no font: Debian, Arch, Fedora.
constexpr std::array kFontFallbacks = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf",
};

// Sprite textures come in quarter-octave steps (about 19% apart): a zoom or a resize gets a
// sharp texture again, while a scale tween only re-rasterises a handful of times.
constexpr float kStepsPerOctave = 4;

// Screen coordinates beyond this are not drawn: floats no longer hold whole pixels there, and
// SDL's renderers work in integers. Scene data is bounded, but a deep chain of scales (or a
// runaway tween) is not.
constexpr float kMaxScreen = 16777216.0f;

// A float as a whole number of pixels, clamped: casting one beyond int's range is undefined.
int pixels(float v) {
  if (!(v > -1073741824.0f)) return v != v ? 0 : -1073741824;
  if (!(v < 1073741824.0f)) return 1073741824;
  return static_cast<int>(v);
}

bool onScreenScale(const SDL_FPoint* c) {
  for (int i = 0; i < 4; ++i)
    if (!(std::abs(c[i].x) < kMaxScreen && std::abs(c[i].y) < kMaxScreen)) return false;
  return true;
}

SDL_Color toColor(unsigned rgba) {
  return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
          static_cast<Uint8>(rgba)};
}

float columnLength(const Affine& m, int c) {
  return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
}

unsigned lerpColor(unsigned a, unsigned b, float t) {
  unsigned out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xffu), cb = static_cast<float>((b >> shift) & 0xffu);
    const auto c = static_cast<unsigned>(std::lround(ca + (cb - ca) * t));
    out |= std::min(c, 255u) << shift;
  }
  return out;
}

std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

// TTF_Init counts its callers, so each renderer holds one reference of its own.
struct TtfRef {
  TtfRef() {
    if (TTF_Init() != 0) throw DataError("cannot start the font library: " + sdlError());
  }
};

// Art without a single see-through pixel is copied without blending, which is several times
// faster in the software renderer; so is the longest run of rows without one (a background
// whose last row the rasteriser left a little see-through). Returns that run, [first, end).
std::pair<int, int> opaqueRows(SDL_Surface* s) {
  if (!s->format->Amask) return {0, s->h};
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return {0, 0};
  std::pair<int, int> best{0, 0};
  int start = 0;
  for (int y = 0; y <= s->h; ++y) {
    bool opaque = y < s->h;
    if (opaque) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w && opaque; ++x) opaque = (row[x] & s->format->Amask) == s->format->Amask;
    }
    if (opaque) continue;
    if (y - start > best.second - best.first) best = {start, y};
    start = y + 1;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return best;
}

bool isUpright(const SDL_FPoint* c) {
  return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x;
}

SDL_Texture* makeTexture(SDL_Renderer* r, SDL_Surface* s) {
  // In the target's own layout the software renderer blends with its fast alpha blitter;
  // any other layout takes a generic per-pixel path several times slower.
  SDL_Texture* t = nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) {
    t = SDL_CreateTextureFromSurface(r, s);
  } else if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
    t = SDL_CreateTextureFromSurface(r, argb);
    SDL_FreeSurface(argb);
  }
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target, const AssetCatalogue& assets, const Settings& settings)
    : r_(target), assets_(assets) {
  TtfRef ttf;
  std::vector<std::string> tried;
  if (!settings.fontPath.empty()) {
    tried.push_back(settings.fontPath);  // a font the player asked for is not silently replaced
  } else {
    for (const char* p : kFontFallbacks) tried.emplace_back(p);
  }
  std::string why;
  for (const auto& path : tried) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    font_ = TTF_OpenFont(path.c_str(), 100);
    if (font_) {
      fontFile_ = path;
      break;
    }
    why = ": " + sdlError();
  }
  if (!font_) {
    TTF_Quit();
    std::string list;
    for (const auto& p : tried) list += (list.empty() ? "" : ", ") + p;
    throw DataError("font DejaVu Sans Bold not found (tried " + list + ")" + why);
  }
  fontPt_ = 100;
  int minx, maxx, miny, maxy, adv;
  if (TTF_GlyphMetrics32(font_, 'H', &minx, &maxx, &miny, &maxy, &adv) == 0 && maxy > 0)
    capPerPt_ = static_cast<float>(maxy) / 100.0f;

  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.max_texture_width > 0)
      maxTexture_ = std::min({maxTexture_, info.max_texture_width, info.max_texture_height});
  }

  // The particle dot: white, so each particle's colour tints it; a soft one-pixel rim.
  constexpr int kDisc = 64;
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kDisc, kDisc, 32, SDL_PIXELFORMAT_RGBA32)) {
    const float c = kDisc / 2.0f;
    for (int y = 0; y < kDisc; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < kDisc; ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
        const float a = std::clamp(c - d, 0.0f, 1.0f);
        row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * 255));
      }
    }
    disc_.tex = makeTexture(r_, s);
    disc_.w = disc_.h = kDisc;
    disc_.id = nextTextureId_++;
    SDL_FreeSurface(s);
  }
  items_.reserve(512);
}

Renderer::~Renderer() {
  for (auto& [name, s] : sprites_)
    for (auto& e : s.entries) destroyTexture(e.t);
  for (auto& [text, list] : texts_)
    for (auto& t : list) destroyTexture(t.t);
  for (auto& [key, t] : turned_) SDL_DestroyTexture(t.tex);
  if (scratch_.tex) SDL_DestroyTexture(scratch_.tex);
  destroyTexture(disc_);
  if (font_) TTF_CloseFont(font_);
  TTF_Quit();
}

void Renderer::destroyTexture(Texture& t) {
  if (t.tex) SDL_DestroyTexture(t.tex);
  cacheBytes_ -= std::min(cacheBytes_, static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4);
  t = {};
}

int Renderer::outputWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  return w;
}

int Renderer::outputHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  return h;
}

// --- the frame ---------------------------------------------------------------------------

void Renderer::draw(Engine& engine) {
  ++frame_;
  stats_ = {};
  exactBudget_ = kExactPerFrame;
  std::swap(turnAsked_, turnAskedBefore_);
  turnAsked_.clear();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  const Camera& cam = engine.camera();
  ppu_ = static_cast<float>(h) / (2 * cam.halfHeight);
  camX_ = cam.position.x;
  camY_ = cam.position.y;
  halfW_ = static_cast<float>(w) * 0.5f;
  halfH_ = static_cast<float>(h) * 0.5f;

  collect(engine);
  // Clearing a phone-sized target costs as much as a sprite: skip it under opaque full-screen art.
  if (items_.empty() || items_.front().kind != 0 ||
      !coversTarget(static_cast<const SpriteRenderer&>(*items_.front().c))) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  for (const Item& it : items_) {
    switch (it.kind) {
      case 0:
        drawSprite(engine, static_cast<const SpriteRenderer&>(*it.c));
        break;
      case 1:
        drawTextMesh(static_cast<const TextMesh&>(*it.c));
        break;
      default:
        drawParticles(engine, static_cast<const ParticleEffect&>(*it.c));
        break;
    }
  }
  if (cacheBytes_ > kCacheBudgetBytes) evict();
  trimTurned();
  stats_.turnedKept = static_cast<int>(turned_.size());
}

void Renderer::collect(const Engine& engine) {
  items_.clear();
  engine.forEachObject([this](const GameObject& o) {
    if (!o.activeInHierarchy()) return;
    bool haveZ = false;
    float z = 0;
    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      int kind, order;
      switch (c->type()) {
        case ComponentType::Sprite: {
          const auto& s = static_cast<const SpriteRenderer&>(*c);
          if (s.sprite().empty() || (s.color() & 0xffu) == 0) continue;
          kind = 0;
          order = s.order();
          break;
        }
        case ComponentType::Text: {
          const auto& t = static_cast<const TextMesh&>(*c);
          if (t.text().empty() || (t.color & 0xffu) == 0) continue;
          kind = 1;
          order = t.order;
          break;
        }
        case ComponentType::Particles: {
          const auto& p = static_cast<const ParticleEffect&>(*c);
          if (p.particles().empty()) continue;
          kind = 2;
          order = p.settings.order;
          break;
        }
        default:
          continue;
      }
      if (!haveZ) {
        z = o.transform().worldMatrix().t.z;
        haveZ = true;
      }
      items_.push_back({order, z, o.serial(), kind, c.get()});
    }
  });
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // larger z is farther away: drawn first
    if (a.serial != b.serial) return a.serial < b.serial;
    return a.kind < b.kind;
  });
}

bool Renderer::coversTarget(const SpriteRenderer& s) const {
  if ((s.color() & 0xffu) != 0xffu) return false;
  auto it = sprites_.find(s.sprite());
  if (it == sprites_.end() || it->second.entries.empty()) return false;
  for (const auto& e : it->second.entries)
    if (!e.t.opaque) return false;
  const Vec3 size = s.size(), p = s.pivot();
  SDL_FPoint c[4];
  corners(s.gameObject().transform().worldMatrix(), -p.x * size.x, -p.y * size.y, (1 - p.x) * size.x,
          (1 - p.y) * size.y, c);
  return isUpright(c) && std::min(c[0].x, c[1].x) <= 0 && std::min(c[0].y, c[3].y) <= 0 &&
         std::max(c[0].x, c[1].x) >= 2 * halfW_ && std::max(c[0].y, c[3].y) >= 2 * halfH_;
}

void Renderer::corners(const Affine& m, float x0, float y0, float x1, float y1, SDL_FPoint* out) const {
  // Top-left, top-right, bottom-right, bottom-left: the texture's top is the local top
  // (y is up in the world, down on screen).
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y1, y1, y0, y0};
  for (int i = 0; i < 4; ++i) {
    const Vec3 w = m.apply({xs[i], ys[i], 0});
    out[i] = {(w.x - camX_) * ppu_ + halfW_, -(w.y - camY_) * ppu_ + halfH_};
  }
}

void Renderer::quad(const Texture& tex, const SDL_FPoint* c, unsigned rgba, bool flipX) {
  const SDL_Color col = toColor(rgba);
  // Copied pixel for pixel, art that is mostly opaque rows blends only the rows that need it.
  if (software_ && !tex.opaque && col.a == 255 && !flipX && tex.opaqueEnd - tex.opaqueFirst >= tex.h / 4 &&
      isUpright(c) && c[1].x > c[0].x && c[3].y > c[0].y && std::lround(c[1].x - c[0].x) == tex.w &&
      std::lround(c[3].y - c[0].y) == tex.h) {
    const int x = static_cast<int>(std::lround(c[0].x)), y = static_cast<int>(std::lround(c[0].y));
    SDL_SetTextureColorMod(tex.tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex.tex, 255);
    auto rows = [&](int from, int to, SDL_BlendMode mode) {
      if (to <= from) return;
      SDL_SetTextureBlendMode(tex.tex, mode);
      const SDL_Rect src{0, from, tex.w, to - from}, dst{x, y + from, tex.w, to - from};
      SDL_RenderCopy(r_, tex.tex, &src, &dst);
    };
    rows(0, tex.opaqueFirst, SDL_BLENDMODE_BLEND);
    rows(tex.opaqueFirst, tex.opaqueEnd, SDL_BLENDMODE_NONE);
    rows(tex.opaqueEnd, tex.h, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex.tex, 255, 255, 255);  // other draws tint through their vertices
    return;
  }
  SDL_SetTextureBlendMode(tex.tex, tex.opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  float u0 = flipX ? 1.0f : 0.0f, u1 = flipX ? 0.0f : 1.0f, v0 = 0, v1 = 1;
  SDL_FPoint q[4] = {c[0], c[1], c[2], c[3]};
  // SDL copies an upright quad through a surface of its whole size, on screen or not: one far
  // bigger than the view (a sprite zoomed in) is first cut to a margin around the view, its
  // texture coordinates with it, so it costs what the view does.
  const float margin = 2 * std::max(halfW_, halfH_);
  auto cut = [](float a, float b, float lo, float hi, float& ta, float& tb) {
    // The part of the side a..b within lo..hi, as fractions of the side.
    const float d = b - a;
    float t0 = (lo - a) / d, t1 = (hi - a) / d;
    if (t0 > t1) std::swap(t0, t1);
    ta = std::max(0.0f, t0);
    tb = std::min(1.0f, t1);
  };
  if (isUpright(c) && (std::min(c[0].x, c[1].x) < -margin || std::max(c[0].x, c[1].x) > 2 * halfW_ + margin ||
                       std::min(c[0].y, c[3].y) < -margin || std::max(c[0].y, c[3].y) > 2 * halfH_ + margin)) {
    float ta = 0, tb = 1, sa = 0, sb = 1;
    if (c[1].x != c[0].x) cut(c[0].x, c[1].x, -margin, 2 * halfW_ + margin, ta, tb);
    if (c[3].y != c[0].y) cut(c[0].y, c[3].y, -margin, 2 * halfH_ + margin, sa, sb);
    if (!(ta < tb && sa < sb)) return;  // wholly outside
    const float xa = c[0].x + (c[1].x - c[0].x) * ta, xb = c[0].x + (c[1].x - c[0].x) * tb;
    const float ya = c[0].y + (c[3].y - c[0].y) * sa, yb = c[0].y + (c[3].y - c[0].y) * sb;
    q[0] = {xa, ya};
    q[1] = {xb, ya};
    q[2] = {xb, yb};
    q[3] = {xa, yb};
    const float du = u1 - u0;
    u1 = u0 + du * tb;
    u0 = u0 + du * ta;
    v0 = sa;
    v1 = sb;
  }
  const SDL_Vertex v[4] = {
      {q[0], col, {u0, v0}}, {q[1], col, {u1, v0}}, {q[2], col, {u1, v1}}, {q[3], col, {u0, v1}}};
  static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, tex.tex, v, 4, kIdx, 6);
}

void Renderer::drawSprite(Engine& engine, const SpriteRenderer& s) {
  const Affine m = s.gameObject().transform().worldMatrix();
  const Vec3 size = s.size();
  // Column lengths ignore rotation, so a coin spinning about y keeps its texture.
  const float needW = std::abs(size.x) * columnLength(m, 0) * ppu_;
  const float needH = std::abs(size.y) * columnLength(m, 1) * ppu_;
  if (!(needW >= 0.25f && needH >= 0.25f && needW < kMaxScreen && needH < kMaxScreen)) return;
  const Vec3 p = s.pivot();
  SDL_FPoint c[4];
  corners(m, -p.x * size.x, -p.y * size.y, (1 - p.x) * size.x, (1 - p.y) * size.y, c);
  if (!onScreenScale(c)) return;
  // The software renderer copies an upright quad as a rectangle, and fastest of all when the
  // texture has the rectangle's own size: it then blends without resampling.
  std::pair<int, int> exact{0, 0};
  const bool upright = isUpright(c);
  if (software_ && upright) {
    exact = {pixels(std::abs(c[1].x - c[0].x)), pixels(std::abs(c[3].y - c[0].y))};
  }
  const Texture* t = spriteTexture(&engine, s.sprite(), needW, needH, exact);
  if (!t) return;
  if (upright || !drawTurned(*t, c, s.color(), s.flipX())) quad(*t, c, s.color(), s.flipX());
  ++stats_.sprites;
  stats_.spritePixels += static_cast<double>(needW) * needH;
}

const Renderer::Texture* Renderer::spriteTexture(Engine* engine, const std::string& sprite, float needW,
                                                 float needH, std::pair<int, int> exact) {
  auto it = sprites_.find(sprite);
  if (it == sprites_.end()) {
    SpriteTextures st;
    if (auto f = assets_.spriteFile(sprite)) {
      st.file = *f;
      std::string ext = f->extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      st.raster = ext != ".svg";
      // The catalogue's size is the drawing's own size in pixels at scale 1.
      const auto size = assets_.spriteSize(sprite).value_or(std::pair{1.0f, 1.0f});
      st.nativeW = std::max(1.0f, size.first * AssetCatalogue::kPixelsPerUnit);
      st.nativeH = std::max(1.0f, size.second * AssetCatalogue::kPixelsPerUnit);
    } else {
      st.failed = true;
      if (engine) engine->warn("sprite " + sprite + " has no image file; it is not drawn");
    }
    it = sprites_.emplace(sprite, std::move(st)).first;
  }
  SpriteTextures& st = it->second;
  if (st.failed) return nullptr;
  auto use = [&](SpriteTextures::Entry& e) {
    e.t.lastUsed = frame_;
    st.lastSize = {e.t.w, e.t.h};
    return &e.t;
  };
  if (st.raster) {
    if (!st.entries.empty()) return use(st.entries.front());
    return rasterise(engine, sprite, st, 0, {0, 0});
  }

  // A squashed size (a coin turned about y and held there) gets one too: it is rasterised by
  // its less squashed side and narrowed once, as sharp as narrowing it every frame would be.
  if (exact.first > 0 && exact.second > 0 && exact.first <= maxTexture_ && exact.second <= maxTexture_) {
    for (auto& e : st.entries)
      if (e.exact == exact) return use(e);
    // Only a size that holds for a few frames gets its own texture: a scale tween keeps to
    // the shared steps below instead of rasterising every frame.
    std::erase_if(st.candidates,
                  [&](const SpriteTextures::Candidate& c) { return c.lastFrame + 1 < frame_; });
    auto c = std::find_if(st.candidates.begin(), st.candidates.end(),
                          [&](const SpriteTextures::Candidate& c) { return c.size == exact; });
    if (c == st.candidates.end()) {
      st.candidates.push_back({exact, frame_, 1});
    } else {
      if (c->lastFrame + 1 == frame_) {
        c->lastFrame = frame_;
        ++c->frames;
      }
      if (c->frames >= kSteadyFrames && exactBudget_ > 0) {
        --exactBudget_;
        st.candidates.erase(c);
        if (const Texture* t = rasterise(engine, sprite, st, 0, exact)) return t;
        if (st.failed) return nullptr;
      }
    }
  }

  const float f = std::max(needW / st.nativeW, needH / st.nativeH);
  // A particle of size 0 asks for no pixels at all: log2 is then -infinity.
  int bucket = std::clamp(pixels(std::ceil(kStepsPerOctave * std::log2(f) - 1e-3f)), -64, 512);
  const float largest = std::max(st.nativeW, st.nativeH);
  while (bucket > -64 && largest * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) > maxTexture_)
    --bucket;
  for (auto& e : st.entries)
    if (e.exact.first == 0 && e.bucket == bucket) return use(e);
  return rasterise(engine, sprite, st, bucket, {0, 0});
}

const Renderer::Texture* Renderer::rasterise(Engine* engine, const std::string& sprite, SpriteTextures& st,
                                             int bucket, std::pair<int, int> exact) {
  SDL_Surface* surf = nullptr;
  if (st.raster) {
    surf = IMG_Load(st.file.c_str());
  } else if (SDL_RWops* rw = SDL_RWFromFile(st.file.c_str(), "rb")) {
    // Only one side is given: the rasteriser keeps the drawing's own proportions. For an exact
    // size that is the side the drawing fills least, so narrowing it afterwards loses nothing.
    int w = exact.first > 0
                ? exact.first
                : std::max(1, static_cast<int>(
                                  std::ceil(st.nativeW * std::exp2(bucket / kStepsPerOctave) - 1e-3f)));
    int h = 0;
    // Within a pixel of its own proportions it is drawn by its width, as it always was.
    const float stretch = exact.first > 0 ? (static_cast<float>(exact.second) / st.nativeH) /
                                                (static_cast<float>(exact.first) / st.nativeW)
                                          : 1;
    if (stretch > 1.02f + 1.5f / static_cast<float>(std::max(1, std::min(exact.first, exact.second)))) {
      w = 0;
      h = exact.second;
    }
    surf = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (surf && exact.first > 0 && (surf->w != exact.first || surf->h != exact.second)) {
      // A pixel off from the rounding: resample once so every frame blends without it.
      SDL_Surface* fit =
          SDL_CreateRGBSurfaceWithFormat(0, exact.first, exact.second, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_Surface* src = fit ? SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
      if (src) SDL_SoftStretchLinear(src, nullptr, fit, nullptr);
      if (src) SDL_FreeSurface(src);
      SDL_FreeSurface(surf);
      surf = fit;
    }
  }
  SDL_Texture* tex = surf ? makeTexture(r_, surf) : nullptr;
  if (!tex) {
    st.failed = true;
    if (engine) engine->warn("sprite " + sprite + ": cannot load " + st.file.string() + ": " + sdlError());
    if (surf) SDL_FreeSurface(surf);
    return nullptr;
  }
  const auto rows = opaqueRows(surf);
  const bool opaque = rows.first == 0 && rows.second == surf->h;
  SpriteTextures::Entry e{
      bucket, exact, {tex, surf->w, surf->h, frame_, opaque, nextTextureId_++, rows.first, rows.second}};
  SDL_FreeSurface(surf);
  cacheBytes_ += static_cast<std::size_t>(e.t.w) * static_cast<std::size_t>(e.t.h) * 4;
  ++stats_.rasterised;
  st.entries.push_back(e);
  st.lastSize = {e.t.w, e.t.h};
  return &st.entries.back().t;
}

std::optional<std::pair<int, int>> Renderer::spriteTextureSize(const std::string& sprite) const {
  auto it = sprites_.find(sprite);
  if (it == sprites_.end() || it->second.lastSize.first == 0) return std::nullopt;
  return it->second.lastSize;
}

// --- text --------------------------------------------------------------------------------

const Renderer::TextTexture* Renderer::textTexture(const std::string& text, int px, unsigned color,
                                                   unsigned outline) {
  const TextKey key{px, color, outline};
  auto& list = texts_[text];
  for (auto& t : list) {
    if (t.key == key) {
      t.t.lastUsed = frame_;
      return &t;
    }
  }
  const int pt = std::max(1, static_cast<int>(std::lround(static_cast<float>(px) / capPerPt_)));
  const int o = (outline & 0xffu) ? std::max(1, static_cast<int>(std::lround(pt * 0.06f))) : 0;
  if (pt != fontPt_) {
    TTF_SetFontSize(font_, pt);
    fontPt_ = pt;
  }
  const bool multiline = text.find('\n') != std::string::npos;
  auto render = [&](unsigned rgba, int outlinePx) -> SDL_Surface* {
    if (outlinePx != fontOutline_) {
      TTF_SetFontOutline(font_, outlinePx);
      fontOutline_ = outlinePx;
    }
    return multiline ? TTF_RenderUTF8_Blended_Wrapped(font_, text.c_str(), toColor(rgba), 0)
                     : TTF_RenderUTF8_Blended(font_, text.c_str(), toColor(rgba));
  };
  SDL_Surface* fill = render(color, 0);
  if (!fill) return nullptr;
  SDL_Surface* surf = fill;
  if (o > 0) {
    // The outline is the same text drawn fatter underneath, offset by its own thickness.
    if (SDL_Surface* rim = render(outline, o)) {
      SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
      SDL_Rect at{o, o, fill->w, fill->h};
      SDL_BlitSurface(fill, nullptr, rim, &at);
      SDL_FreeSurface(fill);
      surf = rim;
    }
  }
  SDL_Texture* tex = makeTexture(r_, surf);
  TextTexture tt{key, {tex, surf->w, surf->h, frame_, false, nextTextureId_++},
                 TTF_FontAscent(font_) + (surf == fill ? 0 : o)};
  SDL_FreeSurface(surf);
  if (!tex) return nullptr;
  cacheBytes_ += static_cast<std::size_t>(tt.t.w) * static_cast<std::size_t>(tt.t.h) * 4;
  ++stats_.rasterised;
  list.push_back(tt);
  return &list.back();
}

void Renderer::drawTextMesh(const TextMesh& t) {
  const Affine m = t.gameObject().transform().worldMatrix();
  const float capPx = t.size * columnLength(m, 1) * ppu_;
  // Text taller than the largest texture cannot be rasterised, and is far bigger than the view.
  if (!(capPx >= 1.5f && capPx <= static_cast<float>(maxTexture_))) return;
  const int px = static_cast<int>(std::lround(capPx));
  const TextTexture* tt = textTexture(t.text(), px, t.color, t.outline);
  if (!tt) return;
  const float lpp = t.size / static_cast<float>(px);  // local units per texture pixel
  const float w = static_cast<float>(tt->t.w) * lpp, h = static_cast<float>(tt->t.h) * lpp;
  const float x0 = t.align == TextAlign::Left ? 0 : (t.align == TextAlign::Center ? -w / 2 : -w);
  // One line: its capitals are centred on the object; several: the block is.
  const float top = t.text().find('\n') == std::string::npos
                        ? (static_cast<float>(tt->ascentPx) - static_cast<float>(px) / 2) * lpp
                        : h / 2;
  SDL_FPoint c[4];
  corners(m, x0, top - h, x0 + w, top, c);
  if (!onScreenScale(c)) return;
  // Upright text within a few percent of its texture's size (the cap height rounds to whole
  // pixels) is copied at that size: resampling it would cost more than the rest of the frame.
  const float tw = static_cast<float>(tt->t.w), th = static_cast<float>(tt->t.h);
  if (software_ && isUpright(c) && std::abs((c[1].x - c[0].x) / tw - 1) < 0.03f &&
      std::abs((c[3].y - c[0].y) / th - 1) < 0.03f) {
    // The aligned edge (or the centre) stays where it was.
    const float left = t.align == TextAlign::Left     ? c[0].x
                       : t.align == TextAlign::Center ? (c[0].x + c[1].x - tw) / 2
                                                      : c[1].x - tw;
    const SDL_Rect dst{static_cast<int>(std::lround(left)),
                       static_cast<int>(std::lround((c[0].y + c[3].y - th) / 2)), tt->t.w, tt->t.h};
    SDL_SetTextureBlendMode(tt->t.tex, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r_, tt->t.tex, nullptr, &dst);
  } else if (isUpright(c) || !drawTurned(tt->t, c, 0xffffffffu, false)) {
    quad(tt->t, c, 0xffffffffu, false);
  }
  ++stats_.texts;
}

void Renderer::drawText(const std::string& text, float capPx, unsigned color, unsigned outline, float x,
                        float y, TextAlign align) {
  if (text.empty() || !(capPx >= 1.5f && capPx <= static_cast<float>(maxTexture_))) return;
  const int px = static_cast<int>(std::lround(capPx));
  const TextTexture* tt = textTexture(text, px, color, outline);
  if (!tt) return;
  const auto w = static_cast<float>(tt->t.w), h = static_cast<float>(tt->t.h);
  const float left = align == TextAlign::Left ? x : (align == TextAlign::Center ? x - w / 2 : x - w);
  const SDL_FRect dst{left, y - (static_cast<float>(tt->ascentPx) - static_cast<float>(px) / 2), w, h};
  SDL_RenderCopyF(r_, tt->t.tex, nullptr, &dst);
}

void Renderer::fillRect(float x, float y, float w, float h, unsigned rgba) {
  const SDL_Color c = toColor(rgba);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  const SDL_FRect rect{x, y, w, h};
  SDL_RenderFillRectF(r_, &rect);
}

// --- particles ---------------------------------------------------------------------------

void Renderer::drawParticles(Engine& engine, const ParticleEffect& p) {
  const ParticleSettings& s = p.settings;
  const Texture* tex = &disc_;
  if (!s.sprite.empty()) {
    const float px = std::max(s.size, s.endSize) * ppu_;
    if (const Texture* t = spriteTexture(&engine, s.sprite, px, px, {0, 0})) tex = t;
  }
  if (!tex->tex) return;
  verts_.clear();
  indices_.clear();
  for (const Particle& q : p.particles()) {
    const float t = q.life > 0 ? std::clamp(q.age / q.life, 0.0f, 1.0f) : 1.0f;
    const float half = (s.size + (s.endSize - s.size) * t) * ppu_ * 0.5f;
    const SDL_Color col = toColor(lerpColor(s.color, s.endColor, t));
    if (!(half >= 0.25f) || col.a == 0) continue;
    const float cx = (q.pos.x - camX_) * ppu_ + halfW_, cy = -(q.pos.y - camY_) * ppu_ + halfH_;
    if (!(std::abs(cx) < kMaxScreen && std::abs(cy) < kMaxScreen && half < kMaxScreen)) continue;
    const int base = static_cast<int>(verts_.size());
    verts_.push_back({{cx - half, cy - half}, col, {0, 0}});
    verts_.push_back({{cx + half, cy - half}, col, {1, 0}});
    verts_.push_back({{cx + half, cy + half}, col, {1, 1}});
    verts_.push_back({{cx - half, cy + half}, col, {0, 1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  if (verts_.empty()) return;
  SDL_RenderGeometry(r_, tex->tex, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  stats_.particles += static_cast<int>(verts_.size() / 4);
}

// --- turned sprites ----------------------------------------------------------------------

std::size_t Renderer::TurnKeyHash::operator()(const TurnKey& k) const {
  std::size_t h = std::hash<std::uint64_t>{}(k.source);
  for (int v : {k.lenU, k.lenV, k.angU, k.angV, static_cast<int>(k.flipX)})
    h = h * 1000003u ^ std::hash<int>{}(v);
  return h;
}

// The software renderer draws a turned quad through its triangle path, several times slower
// than an upright copy, and slowest of all when it blends. A sprite that holds its angle (a
// jug tilted while it pours) is drawn turned once into a texture of its size on screen, with
// no blending, and from then on copied upright, which blends on the fast path. A sprite whose
// angle or size changes every frame is drawn the same way through one scratch texture, which
// still beats blending on the triangle path, and keeps nothing.
bool Renderer::drawTurned(const Texture& tex, const SDL_FPoint* c, unsigned rgba, bool flipX) {
  if (!software_) return false;
  const float ux = c[1].x - c[0].x, uy = c[1].y - c[0].y, vx = c[3].x - c[0].x, vy = c[3].y - c[0].y;
  constexpr float kStep = kTurnStepDegrees * static_cast<float>(M_PI) / 180.0f;
  const float sideU = std::hypot(ux, uy), sideV = std::hypot(vx, vy);
  // Sides longer than a texture cannot be turned into one (and must not reach the casts).
  if (!(sideU < static_cast<float>(maxTexture_) && sideV < static_cast<float>(maxTexture_))) return false;
  const TurnKey key{tex.id,
                    static_cast<int>(std::lround(sideU)),
                    static_cast<int>(std::lround(sideV)),
                    static_cast<int>(std::lround(std::atan2(uy, ux) / kStep)),
                    static_cast<int>(std::lround(std::atan2(vy, vx) / kStep)),
                    flipX};
  if (key.lenU < 1 || key.lenV < 1) return false;
  // The quad as the key describes it: the sides' lengths and angles, about its centre.
  const float au = static_cast<float>(key.angU) * kStep, av = static_cast<float>(key.angV) * kStep;
  const auto lenU = static_cast<float>(key.lenU), lenV = static_cast<float>(key.lenV);
  const float qux = lenU * std::cos(au), quy = lenU * std::sin(au);
  const float qvx = lenV * std::cos(av), qvy = lenV * std::sin(av);
  // One pixel to spare on every side, so rounding never clips an edge.
  const int w = static_cast<int>(std::ceil(std::abs(qux) + std::abs(qvx))) + 2;
  const int h = static_cast<int>(std::ceil(std::abs(quy) + std::abs(qvy))) + 2;
  if (w > maxTexture_ || h > maxTexture_) return false;

  // Draws the quad into the top-left w x h of `target`, copied as it is, alpha and all:
  // blending here would darken the soft edges twice.
  auto turnInto = [&](SDL_Texture* target) {
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    if (SDL_SetRenderTarget(r_, target) != 0) return false;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    const SDL_Rect area{0, 0, w, h};
    SDL_RenderFillRect(r_, &area);
    SDL_SetTextureBlendMode(tex.tex, SDL_BLENDMODE_NONE);
    const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
    const float x0 = cx - (qux + qvx) * 0.5f, y0 = cy - (quy + qvy) * 0.5f;
    const SDL_Color white{255, 255, 255, 255};
    const float u0 = flipX ? 1.0f : 0.0f, u1 = flipX ? 0.0f : 1.0f;
    const SDL_Vertex v[4] = {{{x0, y0}, white, {u0, 0}},
                             {{x0 + qux, y0 + quy}, white, {u1, 0}},
                             {{x0 + qux + qvx, y0 + quy + qvy}, white, {u1, 1}},
                             {{x0 + qvx, y0 + qvy}, white, {u0, 1}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, tex.tex, v, 4, kIdx, 6);
    SDL_SetRenderTarget(r_, previous);  // also runs the drawing queued for the target
    return true;
  };

  const Texture* use = nullptr;
  auto it = turned_.find(key);
  if (it != turned_.end()) {
    use = &it->second;
  } else if (std::find(turnAskedBefore_.begin(), turnAskedBefore_.end(), key) != turnAskedBefore_.end()) {
    // An angle held since the last frame is worth a texture of its own.
    SDL_Texture* target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return false;
    if (!turnInto(target)) {
      SDL_DestroyTexture(target);
      return false;
    }
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
    it = turned_.emplace(key, Texture{target, w, h, frame_, false, nextTextureId_++}).first;
    turnedBytes_ += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    ++stats_.turnedMade;
    use = &it->second;
  } else {
    // A new angle this frame: drawn through a scratch texture all the same, which is cheaper
    // than blending on the triangle path.
    turnAsked_.push_back(key);
    if (scratch_.w < w || scratch_.h < h) {
      if (scratch_.tex) SDL_DestroyTexture(scratch_.tex);
      scratch_ = {};
      const int sw = std::min(maxTexture_, (std::max(w, scratch_.w) + 255) / 256 * 256);
      const int sh = std::min(maxTexture_, (std::max(h, scratch_.h) + 255) / 256 * 256);
      scratch_.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
      if (!scratch_.tex) return false;
      SDL_SetTextureBlendMode(scratch_.tex, SDL_BLENDMODE_BLEND);
      scratch_.w = sw;
      scratch_.h = sh;
    }
    if (!turnInto(scratch_.tex)) return false;
    use = &scratch_;
  }
  const_cast<Texture*>(use)->lastUsed = frame_;
  const SDL_Color col = toColor(rgba);
  SDL_SetTextureColorMod(use->tex, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(use->tex, col.a);
  // Same size as the texture, so the copy never resamples; the centre lands within half a pixel.
  const float sx = c[0].x + (ux + vx) * 0.5f, sy = c[0].y + (uy + vy) * 0.5f;
  const SDL_Rect src{0, 0, w, h};
  const SDL_Rect dst{static_cast<int>(std::lround(sx - static_cast<float>(w) * 0.5f)),
                     static_cast<int>(std::lround(sy - static_cast<float>(h) * 0.5f)), w, h};
  SDL_RenderCopy(r_, use->tex, &src, &dst);
  ++stats_.turned;
  return true;
}

void Renderer::trimTurned() {
  auto drop = [this](Texture& t) {
    turnedBytes_ -= std::min(turnedBytes_, static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4);
    SDL_DestroyTexture(t.tex);
  };
  // Angles not drawn for a while go at once: they belong to a pose or a scene that is over.
  for (auto it = turned_.begin(); it != turned_.end();) {
    if (it->second.lastUsed + kIdleFrames >= frame_) {
      ++it;
      continue;
    }
    drop(it->second);
    it = turned_.erase(it);
  }
  // Then the least recently used; what this frame drew stays even over the budget.
  while (turnedBytes_ > kTurnedBudgetBytes || turned_.size() > kTurnedMaxTextures) {
    auto oldest = turned_.end();
    for (auto it = turned_.begin(); it != turned_.end(); ++it)
      if (oldest == turned_.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    if (oldest == turned_.end() || oldest->second.lastUsed == frame_) break;
    drop(oldest->second);
    turned_.erase(oldest);
  }
}

// --- cache -------------------------------------------------------------------------------

void Renderer::evict() {
  // Only what has been idle for a while goes: the current scene's art stays put.
  const std::uint64_t idle = frame_ > kIdleFrames ? frame_ - kIdleFrames : 0;
  for (auto& [name, s] : sprites_) {
    std::erase_if(s.entries, [&](SpriteTextures::Entry& e) {
      if (e.t.lastUsed >= idle) return false;
      destroyTexture(e.t);
      return true;
    });
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    std::erase_if(it->second, [&](TextTexture& t) {
      if (t.t.lastUsed >= idle) return false;
      destroyTexture(t.t);
      return true;
    });
    it = it->second.empty() ? texts_.erase(it) : std::next(it);
  }
}

}  // namespace snack
