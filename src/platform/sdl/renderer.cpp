#include "platform/sdl/renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "platform/sdl/quad_clip.hpp"
#include "platform/sdl/sdl_util.hpp"

namespace snack {

namespace {

// Screen coordinates beyond this are not drawn: floats no longer hold whole pixels there, and
// SDL's renderers work in integers. Scene data is bounded, but a deep chain of scales (or a
// runaway tween) is not.
constexpr float kMaxScreen = 16777216.0f;

bool onScreenScale(const SDL_FPoint* c) {
  for (int i = 0; i < 4; ++i)
    if (!(std::abs(c[i].x) < kMaxScreen && std::abs(c[i].y) < kMaxScreen)) return false;
  return true;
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

bool isUpright(const SDL_FPoint* c) {
  return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x;
}

}  // namespace

bool drawableQuad(const SDL_FPoint* c) {
  if (!onScreenScale(c)) return false;  // NaN fails every comparison there too
  // Twice the area, by the shoelace formula; in doubles, so a long sliver still counts.
  double twice = 0;
  for (int i = 0; i < 4; ++i) {
    const SDL_FPoint& a = c[i];
    const SDL_FPoint& b = c[(i + 1) % 4];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::abs(twice) > 1e-6;
}

Renderer::Renderer(SDL_Renderer* target, const AssetCatalogue& assets, const Settings& settings)
    : host_(target), texts_(host_, settings), sprites_(host_, assets), turned_(host_) {
  // The particle dot: white, so each particle's colour tints it; a soft one-pixel rim.
  constexpr int kDisc = 64;
  if (SurfaceHandle s{SDL_CreateRGBSurfaceWithFormat(0, kDisc, kDisc, 32, SDL_PIXELFORMAT_RGBA32)}) {
    const float c = kDisc / 2.0f;
    for (int y = 0; y < kDisc; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < kDisc; ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
        const float a = std::clamp(c - d, 0.0f, 1.0f);
        row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * 255));
      }
    }
    disc_.tex = makeTexture(host_.r, s.get());
    disc_.w = disc_.h = kDisc;
    disc_.id = host_.newId();
  }
}

Renderer::~Renderer() = default;

void Renderer::sceneChanged(bool keepArt, const Engine* loaded) {
  if (!loaded) return sprites_.sceneChanged(keepArt);
  std::unordered_set<std::string> shown;
  loaded->forEachObject([&](const GameObject& o) {
    for (const auto& c : o.components())
      if (c->type() == ComponentType::Sprite) shown.insert(static_cast<const SpriteRenderer&>(*c).sprite());
  });
  sprites_.sceneChanged(keepArt, &shown);
}

std::string Renderer::memoryReport() const {
  auto mib = [](std::size_t bytes) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return std::string(buf);
  };
  std::string out = "sprite textures " + mib(sprites_.bytes());
  const std::vector<std::string> big = sprites_.largest(4);
  for (std::size_t i = 0; i < big.size(); ++i) out += (i == 0 ? " (largest: " : ", ") + big[i];
  if (!big.empty()) out += ")";
  out += ", texts " + mib(texts_.bytes()) + ", turned " + mib(turned_.bytes()) + ", frame " + mib(frame_.tex ? frame_.bytes() : 0);
  return out;
}

int Renderer::outputWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(host_.r, &w, &h);
  return w;
}

int Renderer::outputHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(host_.r, &w, &h);
  return h;
}

// --- the frame ---------------------------------------------------------------------------

void Renderer::draw(Engine& engine) {
  ++host_.frame;
  host_.stats = {};
  sprites_.beginFrame();
  turned_.beginFrame();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(host_.r, &w, &h);
  const ViewRect view = fitCamera(engine, w, h);
  // A target of another size (a resized window) holds none of last frame's picture.
  if (w != lastW_ || h != lastH_ || view.x != lastView_.x || view.y != lastView_.y || view.w != lastView_.w ||
      view.h != lastView_.h)
    wholeNext_ = true;
  lastW_ = w;
  lastH_ = h;
  lastView_ = view;

  list_.collect(engine);
  const auto& items = list_.items();
  lifted_ = engine.lifted(liftHeight_);
  const bool framed = view.w < w || view.h < h;
  const SpriteRenderer* backdrop =
      !items.empty() && items.front().rank.kind == DrawKind::Sprite ? &items.front().sprite() : nullptr;
  if (framed) {
    drawFrame(engine, backdrop, w, h, view);
  } else if (frame_.get()) {
    frame_ = {};  // the window turned back to a shape the stage fills
    frameOf_.clear();
  }
  // The scene draws in the stage's part of the screen only: SDL cuts everything to it.
  const SDL_Rect stage{view.x, view.y, view.w, view.h};
  planned_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    Planned& p = planned_[i];
    p = {};
    p.kind = items[i].rank.kind;
    if (p.kind == DrawKind::Sprite)
      planSprite(engine, items[i].sprite(), p);
    else if (p.kind == DrawKind::Text)
      planText(items[i].text(), p);
    else
      planParticles(items[i].particles(), p);
  }
  if (framed) SDL_RenderSetViewport(host_.r, &stage);
  // The software renderer draws on the window's own pixels, which keep the last frame: only
  // the places where something changed are drawn again. A GL target's pixels are gone after
  // each present, so it is drawn whole every frame.
  const bool redrawn = partial_ && host_.software && redrawChanged(engine, backdrop);
  if (!redrawn) {
    if (!backdrop || !coversTarget(*backdrop)) {
      // Clearing a phone-sized target costs as much as a sprite: skipped under opaque full-screen art.
      SDL_SetRenderDrawColor(host_.r, 0, 0, 0, 255);
      // A clear would wipe the frame too; the stage alone is filled then.
      if (framed)
        SDL_RenderFillRect(host_.r, nullptr);
      else
        SDL_RenderClear(host_.r);
    }
    for (const Planned& p : planned_) drawPlanned(engine, p);
  }
  previous_.swap(planned_);
  wholeNext_ = false;
  // Overlays (the advert card) draw on the whole screen.
  if (framed) SDL_RenderSetViewport(host_.r, nullptr);
  const std::uint64_t idle = host_.frame > kIdleFrames ? host_.frame - kIdleFrames : 0;
  // Texts not drawn for a while are over (a countdown's last number, a score before the
  // last coin): each is a texture of its own and cheap to make again.
  texts_.evict(idle);
  for (const std::string& w : texts_.takeWarnings()) engine.warn(w);  // a script without its font, once
  // Sizes a sprite has moved on from go once idle a while (a tween's held steps would pile up
  // through a scene); over the budget, any art idle a while goes.
  if (host_.frame % kStaleCheckFrames == 0) sprites_.dropStaleSizes(idle);
  if (sprites_.bytes() + texts_.bytes() > kCacheBudgetBytes) sprites_.evict(idle);
  sprites_.endFrame();
  turned_.trim();
  host_.stats.turnedKept = static_cast<int>(turned_.kept());
}

ViewRect Renderer::fitCamera(const Engine& engine, int w, int h) {
  // Sprites are placed in the view's own pixels: on a framed screen SDL's viewport puts
  // them on the stage.
  const Camera::View v = Camera::viewFor(w, h);
  const ViewRect view = v.rect;
  ppu_ = v.ppu;
  camX_ = engine.camera().position.x;
  camY_ = engine.camera().position.y;
  halfW_ = static_cast<float>(view.w) * 0.5f;
  halfH_ = static_cast<float>(view.h) * 0.5f;
  host_.targetW = view.w;
  host_.targetH = view.h;
  return view;
}

void Renderer::makeFrame(Engine& engine, const std::string& backdrop, int w, int h) {
  // The quiet frame around the stage: the scene's own backdrop, dimmed and softened (a small
  // picture of it magnified smoothly) so it reads as the room beyond, never as play.
  frame_ = {};
  SurfaceHandle out{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)};
  if (!out) return;
  const SDL_Color bg = toColor(kFrameColor), tint = toColor(kFrameTint);
  SurfaceHandle small = backdrop.empty() ? SurfaceHandle{} : sprites_.picture(engine, backdrop, kFrameArtPixels);
  if (small) {
    // Covers the whole target, centred, keeping the art's shape: the middle of the picture.
    const float fit = std::max(static_cast<float>(w) / static_cast<float>(small->w),
                               static_cast<float>(h) / static_cast<float>(small->h));
    const int sw = std::clamp(static_cast<int>(std::lround(static_cast<float>(w) / fit)), 1, small->w);
    const int sh = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) / fit)), 1, small->h);
    const SDL_Rect src{(small->w - sw) / 2, (small->h - sh) / 2, sw, sh};
    SDL_SoftStretchLinear(small.get(), &src, out.get(), nullptr);
  } else {
    SDL_FillRect(out.get(), nullptr, SDL_MapRGBA(out->format, bg.r, bg.g, bg.b, 255));
  }
  // Dimmed, over the frame's own colour where the art lets it through; opaque throughout.
  for (int y = 0; y < h; ++y) {
    auto* px = static_cast<Uint8*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch;
    for (int x = 0; x < w; ++x, px += 4) {
      const unsigned a = px[3];
      px[0] = static_cast<Uint8>((px[0] * tint.r * a / 255 + bg.r * (255 - a)) / 255);
      px[1] = static_cast<Uint8>((px[1] * tint.g * a / 255 + bg.g * (255 - a)) / 255);
      px[2] = static_cast<Uint8>((px[2] * tint.b * a / 255 + bg.b * (255 - a)) / 255);
      px[3] = 255;
    }
  }
  frame_.tex = makeTexture(host_.r, out.get());
  if (!frame_.tex) return;
  frame_.w = w;
  frame_.h = h;
  frame_.opaque = true;
  frame_.id = host_.newId();
  SDL_SetTextureBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
}

void Renderer::drawFrame(Engine& engine, const SpriteRenderer* backdrop, int w, int h, const ViewRect& view) {
  static const std::string kNoBackdrop;
  const std::string& art = backdrop ? backdrop->sprite() : kNoBackdrop;
  if (art != frameOf_ || w != frame_.w || h != frame_.h || !frame_.get()) {
    frameOf_ = art;
    makeFrame(engine, art, w, h);
  }
  if (!frame_.get()) {
    const SDL_Color c = toColor(kFrameColor);
    SDL_SetRenderDrawColor(host_.r, c.r, c.g, c.b, 255);
    SDL_RenderClear(host_.r);
    return;
  }
  // Only the parts beside the stage, pixel for pixel: the stage covers the rest.
  const SDL_Rect parts[] = {
      {0, 0, view.x, h}, {view.x + view.w, 0, w - view.x - view.w, h},  // left, right
      {view.x, 0, view.w, view.y}, {view.x, view.y + view.h, view.w, h - view.y - view.h},  // top, bottom
  };
  for (const SDL_Rect& r : parts)
    if (r.w > 0 && r.h > 0) SDL_RenderCopy(host_.r, frame_.get(), &r, &r);
}

bool Renderer::coversTarget(const SpriteRenderer& s) const {
  if ((s.color() & 0xffu) != 0xffu || !sprites_.opaque(s.sprite())) return false;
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
  if (!tex.get() || tex.w <= 0 || tex.h <= 0 || !drawableQuad(c)) return;
  const SDL_Color col = toColor(rgba);
  if (!tex.opaque && col.a == 255 && tex.opaqueEnd - tex.opaqueFirst >= tex.h / 4 && atOwnSize(tex, c, flipX))
    return copyInRows(tex, c, col);
  SDL_SetTextureBlendMode(tex.get(), tex.opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (atOwnSize(tex, c, flipX)) return copyAtOwnSize(tex, c, col);
  ++host_.stats.resampled;
  // A stand-in magnified twice or more (a first small picture, art capped in size) is scaled
  // by nearest pixel: for the few frames it shows, linear filtering a screenful costs a frame.
  const bool upright = isUpright(c);
  const float qw = std::abs(c[1].x - c[0].x), qh = std::abs(c[3].y - c[0].y);
  SDL_SetTextureScaleMode(tex.get(), upright && qw >= 2.0f * static_cast<float>(tex.w) &&
                                             qh >= 2.0f * static_cast<float>(tex.h)
                                         ? SDL_ScaleModeNearest
                                         : SDL_ScaleModeLinear);
  // Pixel for pixel SDL clips on its own.
  const bool scaled = std::lround(qw) != tex.w || std::lround(qh) != tex.h;
  drawResampled(tex, c, col, flipX, upright && scaled);
}

bool Renderer::atOwnSize(const Texture& tex, const SDL_FPoint* c, bool flipX) const {
  return host_.software && !flipX && isUpright(c) && c[1].x > c[0].x && c[3].y > c[0].y &&
         std::lround(c[1].x - c[0].x) == tex.w && std::lround(c[3].y - c[0].y) == tex.h;
}

void Renderer::copyInRows(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col) {
  const int x = static_cast<int>(std::lround(c[0].x)), y = static_cast<int>(std::lround(c[0].y));
  SDL_SetTextureColorMod(tex.get(), col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex.get(), 255);
  auto rows = [&](int from, int to, SDL_BlendMode mode) {
    if (to <= from) return;
    SDL_SetTextureBlendMode(tex.get(), mode);
    const SDL_Rect src{0, from, tex.w, to - from}, dst{x, y + from, tex.w, to - from};
    SDL_RenderCopy(host_.r, tex.get(), &src, &dst);
  };
  rows(0, tex.opaqueFirst, SDL_BLENDMODE_BLEND);
  rows(tex.opaqueFirst, tex.opaqueEnd, SDL_BLENDMODE_NONE);
  rows(tex.opaqueEnd, tex.h, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(tex.get(), 255, 255, 255);  // other draws tint through their vertices
}

void Renderer::copyAtOwnSize(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col) {
  // SDL would resample a quad a fraction of a pixel off its texture's size.
  SDL_SetTextureColorMod(tex.get(), col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex.get(), col.a);
  const SDL_Rect dst{static_cast<int>(std::lround(c[0].x)), static_cast<int>(std::lround(c[0].y)), tex.w, tex.h};
  SDL_RenderCopy(host_.r, tex.get(), nullptr, &dst);
  SDL_SetTextureColorMod(tex.get(), 255, 255, 255);
  SDL_SetTextureAlphaMod(tex.get(), 255);
}

void Renderer::drawResampled(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col, bool flipX, bool cutFirst) {
  UprightQuad q;
  for (int i = 0; i < 4; ++i) {
    q.x[i] = c[i].x;
    q.y[i] = c[i].y;
  }
  q.u0 = flipX ? 1.0f : 0.0f;
  q.u1 = flipX ? 0.0f : 1.0f;
  // SDL copies a scaled upright quad reaching beyond its target through a surface of the
  // quad's whole size (a screenful allocated and filled each frame).
  const float W = 2 * halfW_, H = 2 * halfH_;
  if (cutFirst && reachesOutside(q, W, H) && !cutUpright(q, W, H)) return;  // wholly outside
  const SDL_Vertex v[4] = {{{q.x[0], q.y[0]}, col, {q.u0, q.v0}},
                           {{q.x[1], q.y[1]}, col, {q.u1, q.v0}},
                           {{q.x[2], q.y[2]}, col, {q.u1, q.v1}},
                           {{q.x[3], q.y[3]}, col, {q.u0, q.v1}}};
  // SDL's software triangles go wrong far outside their target (a quad left unfilled, or a
  // crash): a turned quad reaching beyond the view is first cut to it, with a small margin so
  // no edge shows.
  constexpr float kEdge = 64;
  const float loX = -kEdge, loY = -kEdge, hiX = W + kEdge, hiY = H + kEdge;
  if (std::all_of(v, v + 4, [&](const SDL_Vertex& p) {
        return p.position.x >= loX && p.position.x <= hiX && p.position.y >= loY && p.position.y <= hiY;
      })) {
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(host_.r, tex.get(), v, 4, kIdx, 6);
    return;
  }
  std::vector<ClipVertex> poly, scratch;
  for (const SDL_Vertex& p : v) poly.push_back({p.position.x, p.position.y, p.tex_coord.x, p.tex_coord.y});
  clipPolygon(poly, loX, loY, hiX, hiY, scratch);
  if (poly.size() < 3) return;  // wholly outside
  std::vector<SDL_Vertex> out;
  out.reserve(poly.size());
  for (const ClipVertex& p : poly) out.push_back({{p.x, p.y}, col, {p.u, p.v}});
  indices_.clear();
  for (int i = 1; i + 1 < static_cast<int>(out.size()); ++i) indices_.insert(indices_.end(), {0, i, i + 1});
  SDL_RenderGeometry(host_.r, tex.get(), out.data(), static_cast<int>(out.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

bool Renderer::spriteNeeds(const Affine& m, Vec3 size, Vec3 p, bool flipX, float& needW, float& needH,
                           std::pair<int, int>& exact, Crop& crop, SDL_FPoint* c) const {
  // Column lengths ignore rotation, so a coin spinning about y keeps its texture.
  needW = std::abs(size.x) * columnLength(m, 0) * ppu_;
  needH = std::abs(size.y) * columnLength(m, 1) * ppu_;
  if (!(needW >= 0.25f && needH >= 0.25f && needW < kMaxScreen && needH < kMaxScreen)) return false;
  corners(m, -p.x * size.x, -p.y * size.y, (1 - p.x) * size.x, (1 - p.y) * size.y, c);
  if (!onScreenScale(c)) return false;
  // The software renderer copies an upright quad as a rectangle, and fastest of all when the
  // texture has the rectangle's own size: it then blends without resampling.
  exact = {0, 0};
  crop = {};
  if (!(host_.software && isUpright(c))) return true;
  // Rounded, so the texture is the quad's size to the pixel and quad() copies it as it is.
  exact = {pixels(std::round(std::abs(c[1].x - c[0].x))), pixels(std::round(std::abs(c[3].y - c[0].y)))};
  // Art with more pixels than the screen (a backdrop made for every screen shape) is made
  // only as far as it shows: the part on screen, at its drawn size (mirrored art whole). The
  // part is counted from the quad's corner at a whole pixel, so it lands on whole pixels too
  // (drawSprite draws it there): a copy, never a resampling of a screenful.
  const float W = 2 * halfW_, H = 2 * halfH_;
  if (!flipX && static_cast<float>(exact.first) * static_cast<float>(exact.second) > W * H && c[1].x > c[0].x &&
      c[3].y > c[0].y) {
    const int left = pixels(std::round(c[0].x)), top = pixels(std::round(c[0].y));
    const int x0 = std::clamp(-left, 0, exact.first), x1 = std::clamp(pixels(W) - left, 0, exact.first);
    const int y0 = std::clamp(-top, 0, exact.second), y1 = std::clamp(pixels(H) - top, 0, exact.second);
    if (x1 <= x0 || y1 <= y0) return false;  // wholly off screen
    if (x1 - x0 < exact.first || y1 - y0 < exact.second) crop = {x0, y0, x1 - x0, y1 - y0};
  }
  return true;
}

void Renderer::prepare(const SceneData& scene, const Engine& engine, bool firstPictures, bool smallArtToo) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(host_.r, &w, &h);
  fitCamera(engine, w, h);
  std::vector<SpriteCache::Want> wants;
  std::vector<const ObjectSpec*> chain;
  const float screen = 4 * halfW_ * halfH_;
  auto walk = [&](auto&& self, const ObjectSpec& o, bool hidden) -> void {
    hidden = hidden || !o.active;
    chain.push_back(&o);
    // Multiplied from the object up, as Transform::worldMatrix does: the same sizes to the pixel.
    Affine m = Affine::trs(o.pos, o.rot, o.scale);
    for (auto p = chain.rbegin() + 1; p != chain.rend(); ++p) m = Affine::trs((*p)->pos, (*p)->rot, (*p)->scale) * m;
    for (const auto& c : o.components) {
      const auto* s = dynamic_cast<const SpriteRenderer*>(c.get());
      if (!s || s->sprite().empty()) continue;
      Vec3 size = s->size();
      if (size.x == 0 && size.y == 0)
        if (auto n = engine.assets().spriteSize(s->sprite())) size = {n->first, n->second, 0};
      SpriteCache::Want want{s->sprite()};
      SDL_FPoint at[4];
      if (!spriteNeeds(m, size, s->pivot(), s->flipX(), want.needW, want.needH, want.exact, want.crop, at))
        continue;
      // What starts hidden or parked off the stage (a button the scene shows later) is made
      // too, unless it is large: a panel or a dialog is made when it first opens (small first,
      // sharp a few frames later), so the scenes' large panels are not held while nobody opens them.
      const float left = std::min({at[0].x, at[1].x, at[2].x, at[3].x}), right = std::max({at[0].x, at[1].x, at[2].x, at[3].x});
      const float top = std::min({at[0].y, at[1].y, at[2].y, at[3].y}), bottom = std::max({at[0].y, at[1].y, at[2].y, at[3].y});
      const bool parked = right <= 0 || bottom <= 0 || left >= 2 * halfW_ || top >= 2 * halfH_;
      if ((hidden || parked || !s->visible()) && want.needW * want.needH > screen / SpriteCache::kLargeShare) continue;
      wants.push_back(std::move(want));
    }
    for (const ObjectSpec& child : o.children) self(self, child, hidden);
    chain.pop_back();
  };
  for (const ObjectSpec& o : scene.objects) walk(walk, o, false);
  sprites_.prepare(wants, firstPictures, smallArtToo);
}

void Renderer::drawPlanned(Engine& engine, const Planned& p) {
  switch (p.kind) {
    case DrawKind::Sprite:
      drawSprite(p);
      break;
    case DrawKind::Text:
      drawTextMesh(p);
      break;
    case DrawKind::Particles:
      drawParticles(engine, *p.particles);
      break;
  }
}

void Renderer::setBounds(Planned& p, float margin) const {
  float left = p.xy[0], right = p.xy[0], top = p.xy[1], bottom = p.xy[1];
  for (int i = 1; i < 4; ++i) {
    left = std::min(left, p.xy[2 * i]);
    right = std::max(right, p.xy[2 * i]);
    top = std::min(top, p.xy[2 * i + 1]);
    bottom = std::max(bottom, p.xy[2 * i + 1]);
  }
  const float W = 2 * halfW_, H = 2 * halfH_;
  p.x0 = pixels(std::clamp(std::floor(left - margin), 0.0f, W));
  p.x1 = pixels(std::clamp(std::ceil(right + margin), 0.0f, W));
  p.y0 = pixels(std::clamp(std::floor(top - margin), 0.0f, H));
  p.y1 = pixels(std::clamp(std::ceil(bottom + margin), 0.0f, H));
}

bool Renderer::redrawChanged(Engine& engine, const SpriteRenderer* backdrop) {
  // The target shows last frame's picture only if nothing else drew on it since.
  if (wholeNext_) return false;
  const std::size_t n = planned_.size(), before = previous_.size();
  dirty_.clear();
  auto add = [&](Dirty d) {
    if (d.x1 > d.x0 && d.y1 > d.y0) dirty_.push_back(d);
  };
  auto box = [](const Planned& p) { return p.x1 > p.x0 && p.y1 > p.y0; };
  for (std::size_t i = 0; i < std::max(n, before); ++i) {
    if (i < n && i < before && planned_[i].sameAs(previous_[i])) continue;
    const Planned* now = i < n && box(planned_[i]) ? &planned_[i] : nullptr;
    const Planned* was = i < before && box(previous_[i]) ? &previous_[i] : nullptr;
    if (now && was) {
      // Where it was and where it is, as one place: a pulse or a small move overlaps itself.
      add({std::min(now->x0, was->x0), std::min(now->y0, was->y0), std::max(now->x1, was->x1),
           std::max(now->y1, was->y1)});
    } else if (now || was) {
      const Planned& p = now ? *now : *was;
      add({p.x0, p.y0, p.x1, p.y1});
    }
  }
  // What SDL resamples it resamples differently when the clip cuts it: a place grows over
  // every such item it touches, so each is drawn whole, as the whole stage would draw it.
  // Places that overlap become one, so nothing is drawn twice in a frame.
  auto meet = [](const Dirty& d, int x0, int y0, int x1, int y1) { return x1 > d.x0 && x0 < d.x1 && y1 > d.y0 && y0 < d.y1; };
  auto grow = [](Dirty& d, int x0, int y0, int x1, int y1) {
    if (x0 >= d.x0 && y0 >= d.y0 && x1 <= d.x1 && y1 <= d.y1) return false;
    d = {std::min(d.x0, x0), std::min(d.y0, y0), std::max(d.x1, x1), std::max(d.y1, y1)};
    return true;
  };
  for (bool changed = true; changed && dirty_.size() <= 4 * kMaxDirty;) {
    changed = false;
    for (Dirty& d : dirty_)
      for (const Planned& p : planned_)
        if (!p.clipExact && box(p) && meet(d, p.x0, p.y0, p.x1, p.y1)) changed |= grow(d, p.x0, p.y0, p.x1, p.y1);
    for (std::size_t i = 0; i < dirty_.size(); ++i)
      for (std::size_t j = dirty_.size(); j-- > i + 1;) {
        const Dirty b = dirty_[j];
        if (!meet(dirty_[i], b.x0, b.y0, b.x1, b.y1)) continue;
        grow(dirty_[i], b.x0, b.y0, b.x1, b.y1);
        dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
      }
  }
  double area = 0;
  for (const Dirty& d : dirty_) area += static_cast<double>(d.x1 - d.x0) * (d.y1 - d.y0);
  // Past a few places, or much of the stage, drawing it all is as cheap.
  const double stage = 4.0 * static_cast<double>(halfW_) * halfH_;
  if (dirty_.size() > kMaxDirty || area > 0.4 * stage) return false;
  // Each place: every item over it, in order, from the backdrop up (over black where the
  // backdrop leaves the stage uncovered).
  const bool covered = backdrop && coversTarget(*backdrop);
  for (const Dirty& d : dirty_) {
    const SDL_Rect r{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0};
    SDL_RenderSetClipRect(host_.r, &r);
    if (!covered) {
      SDL_SetRenderDrawBlendMode(host_.r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(host_.r, 0, 0, 0, 255);
      SDL_RenderFillRect(host_.r, &r);
    }
    for (const Planned& p : planned_)
      if (p.x1 > d.x0 && p.x0 < d.x1 && p.y1 > d.y0 && p.y0 < d.y1) drawPlanned(engine, p);
  }
  SDL_RenderSetClipRect(host_.r, nullptr);
  host_.stats.redrawnPlaces = static_cast<int>(dirty_.size());
  host_.stats.redrawnPixels = area;
  return true;
}

bool Renderer::Planned::sameAs(const Planned& o) const {
  // Particles, and turned items (the turned cache may draw a still one anew), always change.
  return kind == o.kind && kind != DrawKind::Particles && upright() && texId == o.texId && color == o.color && flipX == o.flipX && textPx == o.textPx &&
         std::equal(xy, xy + 8, o.xy);
}

void Renderer::Planned::setCorners(const SDL_FPoint* c) {
  for (int i = 0; i < 4; ++i) {
    xy[2 * i] = c[i].x;
    xy[2 * i + 1] = c[i].y;
  }
}

void Renderer::Planned::corners(SDL_FPoint* c) const {
  for (int i = 0; i < 4; ++i) c[i] = {xy[2 * i], xy[2 * i + 1]};
}

bool Renderer::Planned::upright() const {
  SDL_FPoint c[4];
  corners(c);
  return isUpright(c);
}

void Renderer::planSprite(Engine& engine, const SpriteRenderer& s, Planned& out) {
  out.kind = DrawKind::Sprite;
  Affine m = s.gameObject().transform().worldMatrix();
  // An item picked up is drawn a little higher, with everything it carries; one not offered
  // yet answers a press with a little shake.
  Vec3 shift{};
  if (lifted_ && s.gameObject().isWithin(lifted_)) shift.y = liftHeight_;
  if (engine.shaking()) shift.x = engine.shakeOffset(s.gameObject());
  if (shift.x != 0 || shift.y != 0) m = Affine::trs(shift, {}, {1, 1, 1}) * m;
  float needW = 0, needH = 0;
  std::pair<int, int> exact{0, 0};
  Crop crop;
  SDL_FPoint c[4];
  if (!spriteNeeds(m, s.size(), s.pivot(), s.flipX(), needW, needH, exact, crop, c)) return;
  // Wholly off screen (a dialog parked beside it): nothing to draw, nothing to make.
  const float left = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), right = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  const float top = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), bottom = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  if (right <= 0 || bottom <= 0 || left >= 2 * halfW_ || top >= 2 * halfH_) return;
  const Texture* t = sprites_.get(engine, s.sprite(), needW, needH, exact, crop);
  if (!t) return;
  if (t->crop.w > 0) {
    // Only the part on screen, on the whole pixels spriteNeeds counted it from.
    const float x0 = std::round(c[0].x) + static_cast<float>(t->crop.x);
    const float y0 = std::round(c[0].y) + static_cast<float>(t->crop.y);
    const float x1 = x0 + static_cast<float>(t->crop.w), y1 = y0 + static_cast<float>(t->crop.h);
    c[0] = {x0, y0};
    c[1] = {x1, y0};
    c[2] = {x1, y1};
    c[3] = {x0, y1};
  }
  if (host_.software && t->crop.w == 0 && isUpright(c) && c[1].x > c[0].x && c[3].y > c[0].y) {
    // Within a step of its texture's size (a pulse drawn from its steps) it is copied at that
    // size about its centre: resampling costs several times a copy.
    const float w = c[1].x - c[0].x, h = c[3].y - c[0].y, tw = static_cast<float>(t->w), th = static_cast<float>(t->h);
    if (std::abs(w / tw - 1) <= kSnapShare && std::abs(h / th - 1) <= kSnapShare) {
      const float x0 = std::round((c[0].x + c[1].x - tw) / 2), y0 = std::round((c[0].y + c[3].y - th) / 2);
      c[0] = {x0, y0};
      c[1] = {x0 + tw, y0};
      c[2] = {x0 + tw, y0 + th};
      c[3] = {x0, y0 + th};
    }
  }
  out.setCorners(c);
  setBounds(out, isUpright(c) ? 2.0f : 4.0f);
  // Copied pixel for pixel by quad(): the same pixels whatever the clip.
  out.clipExact = host_.software && isUpright(c) && !s.flipX() && c[1].x > c[0].x && c[3].y > c[0].y &&
                  std::lround(c[1].x - c[0].x) == t->w && std::lround(c[3].y - c[0].y) == t->h;
  out.tex = t;
  out.texId = t->id;
  out.color = s.color();
  out.flipX = s.flipX();
  ++host_.stats.sprites;
  host_.stats.spritePixels += static_cast<double>(needW) * needH;
}

void Renderer::drawSprite(const Planned& p) {
  if (!p.tex) return;
  SDL_FPoint c[4];
  p.corners(c);
  if (isUpright(c) || !turned_.draw(*p.tex, c, p.color, p.flipX)) quad(*p.tex, c, p.color, p.flipX);
}

// --- text --------------------------------------------------------------------------------

namespace {
// The cap height at which a text `widthPx` wide at `px` fits in `maxPx` (no limit when 0): the
// same words run longer in some languages than the panel was drawn for.
int fittedPx(int px, float widthPx, float maxPx) {
  if (!(maxPx > 0) || widthPx <= maxPx) return px;
  return std::max(2, static_cast<int>(std::floor(static_cast<float>(px) * maxPx / widthPx)));
}
}  // namespace

void Renderer::planText(const TextMesh& t, Planned& out) {
  out.kind = DrawKind::Text;
  const Affine m = t.gameObject().transform().worldMatrix();
  const float capPx = t.size * columnLength(m, 1) * ppu_;
  // Text taller than the largest texture cannot be rasterised, and is far bigger than the view.
  if (!(capPx >= 1.5f && capPx <= static_cast<float>(host_.maxTexture))) return;
  int px = static_cast<int>(std::lround(capPx));
  const TextTexture* tt = texts_.get(t.text(), px, t.color, t.outline);
  if (!tt) return;
  const float lpp = t.size / static_cast<float>(px);  // local units per texture pixel
  if (const int fit = fittedPx(px, static_cast<float>(tt->t.w), t.width / lpp); fit != px) {
    px = fit;
    if (!(tt = texts_.get(t.text(), px, t.color, t.outline))) return;
  }
  const float w = static_cast<float>(tt->t.w) * lpp, h = static_cast<float>(tt->t.h) * lpp;
  const float x0 = t.align == TextAlign::Left ? 0 : (t.align == TextAlign::Center ? -w / 2 : -w);
  // One line: its capitals are centred on the object; several: the block is.
  const float top = t.text().find('\n') == std::string::npos
                        ? (static_cast<float>(tt->ascentPx) - static_cast<float>(px) / 2) * lpp
                        : h / 2;
  SDL_FPoint c[4];
  corners(m, x0, top - h, x0 + w, top, c);
  if (!onScreenScale(c)) return;
  out.setCorners(c);
  // The copy at the texture's own size may reach a few percent past the quad.
  setBounds(out, 2.0f + 0.03f * std::max(std::abs(c[1].x - c[0].x), std::abs(c[3].y - c[0].y)));
  out.text = &t;
  out.textPx = px;
  // Copied at its texture's size by drawTextMesh.
  const float tw = static_cast<float>(tt->t.w), th = static_cast<float>(tt->t.h);
  out.clipExact = host_.software && isUpright(c) && std::abs((c[1].x - c[0].x) / tw - 1) < 0.03f &&
                  std::abs((c[3].y - c[0].y) / th - 1) < 0.03f;
  out.texId = tt->t.id;
  ++host_.stats.texts;
}

void Renderer::drawTextMesh(const Planned& p) {
  if (!p.text) return;
  const TextMesh& t = *p.text;
  // Asked again rather than kept: another size of the same text made since may have moved it.
  const TextTexture* tt = texts_.get(t.text(), p.textPx, t.color, t.outline);
  if (!tt) return;
  SDL_FPoint c[4];
  p.corners(c);
  // Upright text within a few percent of its texture's size (the cap height rounds to whole
  // pixels) is copied at that size: resampling it would cost more than the rest of the frame.
  const float tw = static_cast<float>(tt->t.w), th = static_cast<float>(tt->t.h);
  if (host_.software && isUpright(c) && std::abs((c[1].x - c[0].x) / tw - 1) < 0.03f &&
      std::abs((c[3].y - c[0].y) / th - 1) < 0.03f) {
    // The aligned edge (or the centre) stays where it was.
    const float left = t.align == TextAlign::Left     ? c[0].x
                       : t.align == TextAlign::Center ? (c[0].x + c[1].x - tw) / 2
                                                      : c[1].x - tw;
    const SDL_Rect dst{static_cast<int>(std::lround(left)),
                       static_cast<int>(std::lround((c[0].y + c[3].y - th) / 2)), tt->t.w, tt->t.h};
    SDL_SetTextureBlendMode(tt->t.get(), SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(host_.r, tt->t.get(), nullptr, &dst);
  } else if (isUpright(c) || !turned_.draw(tt->t, c, 0xffffffffu, false)) {
    quad(tt->t, c, 0xffffffffu, false);
  }
}

void Renderer::drawText(const std::string& text, float capPx, unsigned color, unsigned outline, float x,
                        float y, TextAlign align, float maxWidth) {
  wholeNext_ = true;  // over the stage: the next frame cannot keep what it shows
  if (text.empty() || !(capPx >= 1.5f && capPx <= static_cast<float>(host_.maxTexture))) return;
  int px = static_cast<int>(std::lround(capPx));
  const TextTexture* tt = texts_.get(text, px, color, outline);
  if (!tt) return;
  if (const int fit = fittedPx(px, static_cast<float>(tt->t.w), maxWidth); fit != px) {
    px = fit;
    if (!(tt = texts_.get(text, px, color, outline))) return;
  }
  const auto w = static_cast<float>(tt->t.w), h = static_cast<float>(tt->t.h);
  const float left = align == TextAlign::Left ? x : (align == TextAlign::Center ? x - w / 2 : x - w);
  const SDL_FRect dst{left, y - (static_cast<float>(tt->ascentPx) - static_cast<float>(px) / 2), w, h};
  SDL_RenderCopyF(host_.r, tt->t.get(), nullptr, &dst);
}

void Renderer::fillRect(float x, float y, float w, float h, unsigned rgba) {
  wholeNext_ = true;
  const SDL_Color c = toColor(rgba);
  SDL_SetRenderDrawBlendMode(host_.r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(host_.r, c.r, c.g, c.b, c.a);
  const SDL_FRect rect{x, y, w, h};
  SDL_RenderFillRectF(host_.r, &rect);
}

// --- particles ---------------------------------------------------------------------------

void Renderer::planParticles(const ParticleEffect& e, Planned& out) {
  out.kind = DrawKind::Particles;
  out.particles = &e;
  // Every dot within its largest size of where it is; a sprite's dots too.
  const float half = std::max(e.settings.size, e.settings.endSize) * ppu_ * 0.5f + 2;
  float left = 0, right = -1, top = 0, bottom = -1;
  for (const Particle& q : e.particles()) {
    const float cx = (q.pos.x - camX_) * ppu_ + halfW_, cy = -(q.pos.y - camY_) * ppu_ + halfH_;
    if (right < left) {
      left = right = cx;
      top = bottom = cy;
    }
    left = std::min(left, cx);
    right = std::max(right, cx);
    top = std::min(top, cy);
    bottom = std::max(bottom, cy);
  }
  if (right < left || !(half < kMaxScreen)) {
    // Nothing (or nothing bounded): the whole stage.
    out.x1 = pixels(2 * halfW_);
    out.y1 = pixels(2 * halfH_);
    return;
  }
  out.xy[0] = out.xy[6] = left;
  out.xy[2] = out.xy[4] = right;
  out.xy[1] = out.xy[3] = top;
  out.xy[5] = out.xy[7] = bottom;
  setBounds(out, half);
}

void Renderer::drawParticles(Engine& engine, const ParticleEffect& p) {
  const ParticleSettings& s = p.settings;
  const Texture* tex = &disc_;
  if (!s.sprite.empty()) {
    const float px = std::max(s.size, s.endSize) * ppu_;
    if (const Texture* t = sprites_.get(engine, s.sprite, px, px, {0, 0})) tex = t;
  }
  if (!tex->get()) return;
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
  SDL_RenderGeometry(host_.r, tex->get(), verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  host_.stats.particles += static_cast<int>(verts_.size() / 4);
}

}  // namespace snack
