#pragma once
// Draws the engine's draw list on an SDL renderer: sprites, texts and particles, stacked by
// the rule the engine's hit test reads the screen by (draw order, then far z first, then
// creation). The textures come from the sprite, text and turned-sprite caches.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/engine/draw_list.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/services.hpp"
#include "platform/sdl/sprite_cache.hpp"
#include "platform/sdl/text_cache.hpp"
#include "platform/sdl/texture.hpp"
#include "platform/sdl/turned_cache.hpp"

struct SDL_Renderer;
struct SDL_Vertex;
struct SDL_Color;
struct SDL_FPoint;

namespace snack {

/// Whether a quad's corners (top-left, top-right, bottom-right, bottom-left) are something
/// SDL can draw: all finite and within the screen range, enclosing some area. Anything else
/// (art of no size, a NaN from a broken file or a runaway scale) is not drawn at all.
bool drawableQuad(const SDL_FPoint* corners);

class Renderer {
 public:
  /// Opens the main font (Settings::fontPath, else the usual DejaVu Sans Bold locations); a
  /// missing one throws DataError naming every path tried. Devanagari's and Bengali's fonts
  /// are opened when a text first needs them; one that is missing is warned about once, in
  /// the next frame drawn.
  Renderer(SDL_Renderer* target, const AssetCatalogue& assets, const Settings& settings);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Rasterises, off the game thread, the sprites `scene` shows from its start, at the
  /// sizes its first frame will draw them at under the current camera, so that scene starts
  /// without a stall. Meant for a screen that waits, such as the loading screen.
  /// With `firstPictures`, only the small first pictures of its large art: little memory,
  /// for a scene about to be opened straight from this one. With `smallArtToo` as well its
  /// other art at its drawn size: the game's first frame, shown before its large art is sharp.
  void prepare(const SceneData& scene, const Engine& engine, bool firstPictures = false, bool smallArtToo = false);
  /// Whether all that prepare asked for is ready.
  bool prepared() { return sprites_.prepared(); }
  /// Waits until the worker has made all it was asked for; the next frame draws with it.
  void waitForWorker() { sprites_.waitForWorker(); }
  /// A scene was loaded: after its first frame, the sprite textures neither it drew nor
  /// prepare made for it are dropped. With `keepArt` what it draws stays for the scenes after
  /// it (see SpriteCache::sceneChanged).
  /// Given the engine the scene was loaded in, the old scene's art of sprites the new one does
  /// not carry goes at once, before the new scene's first frame.
  void sceneChanged(bool keepArt = false, const Engine* loaded = nullptr);
  /// Rasterising time a frame may spend on sprites that already have a texture near their
  /// size (0: no limit, the default). See SpriteCache::setFrameBudget.
  void setFrameBudget(double seconds) { sprites_.setFrameBudget(seconds); }
  /// New sizes of sprites made by the worker while the frames go on (see SpriteCache::setAsync).
  void setAsync(bool on) { sprites_.setAsync(on); }
  /// No worker thread: its work done a slice of each frame (see SpriteCache::setWorkSlice).
  void setWorkSlice(double seconds) { sprites_.setWorkSlice(seconds); }
  std::size_t spriteTextures(const std::string& sprite) const { return sprites_.textures(sprite); }
  std::size_t spriteBytes() const { return sprites_.bytes(); }
  std::size_t textBytes() const { return texts_.bytes(); }
  std::size_t turnedBytes() const { return turned_.bytes(); }
  /// What the caches hold now: "sprite textures 30.1 MiB (largest: bg 1080x1920, ...), texts ...".
  std::string memoryReport() const;

  /// Whether a frame draws again only the places where something changed since the last one
  /// (on by default, with the software renderer, whose target keeps its pixels); off, every
  /// item is drawn every frame: the same picture.
  void setPartialRedraw(bool on) { partial_ = on; }
  /// The places where something changed are drawn again alone, up to this many (and 40% of
  /// the stage); past that the whole stage is.
  static constexpr std::size_t kMaxDirty = 12;
  /// Upright art drawn within this share of its texture's size is copied at the texture's size.
  static constexpr float kSnapShare = 0.015f;

  /// Draws every active object's visible sprite, text and particles over a cleared target,
  /// with the engine's camera fitted to the target's pixel size. Does not present.
  void draw(Engine& engine);

  // --- screen-space drawing, for overlays such as the advert card --------------------
  int outputWidth() const;
  int outputHeight() const;
  void fillRect(float x, float y, float w, float h, unsigned rgba);
  /// Text whose cap height is capPx pixels, its line centred vertically on y; x is the
  /// left edge, centre or right edge by `align`. Wider than maxWidth pixels (when above 0), it
  /// is drawn smaller to fit.
  void drawText(const std::string& text, float capPx, unsigned color, unsigned outline, float x, float y,
                TextAlign align,
                float maxWidth = 0);

  // --- what the last frame used, for tests and benchmarks ----------------------------
  using Stats = DrawStats;
  const Stats& stats() const { return host_.stats; }
  /// Pixel size of the texture the sprite was last drawn with.
  std::optional<std::pair<int, int>> spriteTextureSize(const std::string& sprite) const {
    return sprites_.lastSize(sprite);
  }
  const std::filesystem::path& fontFile() const { return texts_.fontFile(); }

  /// Textures not used for this many frames may go once the cache is over its budget.
  static constexpr std::uint64_t kIdleFrames = TextureHost::kIdleFrames;
  /// How often (in frames) sizes a sprite has moved on from are looked for.
  static constexpr std::uint64_t kStaleCheckFrames = 30;
  /// Room for a scene's sprites and texts on a phone's screen and the next scene's prepared
  /// art beside them while the loading screen shows; idle art goes past it.
  static constexpr std::size_t kCacheBudgetBytes = 48u << 20;
  static constexpr int kSteadyFrames = SpriteCache::kSteadyFrames;
  static constexpr int kExactPerFrame = SpriteCache::kExactPerFrame;
  static constexpr float kTurnStepDegrees = TurnedCache::kStepDegrees;
  static constexpr std::size_t kTurnedBudgetBytes = TurnedCache::kBudgetBytes;
  static constexpr std::size_t kTurnedMaxTextures = TurnedCache::kMaxTextures;
  /// The frame around a stage on a screen shaped beyond it: the backdrop drawn this many
  /// pixels on its long side and magnified to cover the screen (softened), tinted by
  /// kFrameTint (dimmed, a little towards the evening blue); kFrameColor where a scene has
  /// no backdrop. Made once a backdrop and screen size, then copied pixel for pixel.
  static constexpr int kFrameArtPixels = 48;
  static constexpr unsigned kFrameTint = 0x8a8ea0ffu;
  static constexpr unsigned kFrameColor = 0x3b3550ffu;

 private:
  /// Fits the frame's camera to a w x h target and returns where its view is drawn.
  ViewRect fitCamera(const Engine& engine, int w, int h);
  /// The frame around the stage `view`: the parts of the target beside it.
  void drawFrame(Engine& engine, const SpriteRenderer* backdrop, int w, int h, const ViewRect& view);
  /// The frame's picture for the backdrop (or none) on a w x h target.
  void makeFrame(Engine& engine, const std::string& backdrop, int w, int h);
  bool coversTarget(const SpriteRenderer& s) const;
  /// One draw item as this frame draws it. Two frames that plan an item alike draw the same
  /// pixels for it: the same texture at the same corners, tint and mirroring.
  struct Planned {
    DrawKind kind = DrawKind::Sprite;
    const Texture* tex = nullptr;  // a sprite's texture (null: nothing to draw)
    const TextMesh* text = nullptr;  // a text's mesh (null: nothing to draw)
    const ParticleEffect* particles = nullptr;
    std::uint64_t texId = 0;
    int textPx = 0;
    unsigned color = 0;
    bool flipX = false;
    bool clipExact = false;  // drawn pixel for pixel: a clip cuts it without changing a pixel
    float xy[8] = {};  // the corners, as drawSprite and quad take them (x, y each)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the pixels it may touch, in the stage's own (x1 <= x0: none)
    void setCorners(const SDL_FPoint* c);
    void corners(SDL_FPoint* c) const;
    bool sameAs(const Planned& o) const;
    bool upright() const;
  };
  void planSprite(Engine& engine, const SpriteRenderer& s, Planned& out);
  void planText(const TextMesh& t, Planned& out);
  void planParticles(const ParticleEffect& e, Planned& out);
  void drawSprite(const Planned& p);
  void drawTextMesh(const Planned& p);
  void drawPlanned(Engine& engine, const Planned& p);
  /// The pixels a planned item may touch: its corners' box and a margin, within the stage.
  void setBounds(Planned& p, float margin) const;
  /// Over last frame's picture, only the parts of the stage where something changed are
  /// drawn again; false when the whole stage has to be.
  bool redrawChanged(Engine& engine, const SpriteRenderer* backdrop);
  void drawParticles(Engine& engine, const ParticleEffect& p);
  /// The sizes drawSprite asks the cache for, the part of it to make (none for mirrored art),
  /// the quad's corners `c`, and whether it would draw at all.
  bool spriteNeeds(const Affine& m, Vec3 size, Vec3 pivot, bool flipX, float& needW, float& needH,
                   std::pair<int, int>& exact, Crop& crop, SDL_FPoint* c) const;
  void corners(const Affine& world, float x0, float y0, float x1, float y1, SDL_FPoint* out) const;
  /// Draws the texture on the quad, the cheapest way that keeps its pixels: copied at its own
  /// size (in runs of rows when mostly opaque), else resampled.
  void quad(const Texture& tex, const SDL_FPoint* corners, unsigned rgba, bool flipX);
  /// Whether the quad is the texture at its own size, upright, unmirrored, on the software
  /// renderer: copied pixel for pixel at the nearest whole pixel.
  bool atOwnSize(const Texture& tex, const SDL_FPoint* c, bool flipX) const;
  /// Art that is mostly opaque rows, copied so: only the rows that need it blend.
  void copyInRows(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col);
  void copyAtOwnSize(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col);
  /// Through SDL's triangles, the quad first cut to the target where SDL would go wrong or
  /// slow (`cutUpright`: an upright scaled quad).
  void drawResampled(const Texture& tex, const SDL_FPoint* c, const SDL_Color& col, bool flipX, bool cutUpright);

  // Declared first, so the caches (whose textures it makes) go before it.
  TextureHost host_;
  TextCache texts_;
  SpriteCache sprites_;
  TurnedCache turned_;
  Texture disc_;  // the particle dot
  Texture frame_;  // the frame around the stage, the whole target's size
  std::string frameOf_;  // the backdrop frame_ was made of (frame_ has the target's size)

  // Camera of the frame being drawn: world units to target pixels.
  float ppu_ = 96, camX_ = 0, camY_ = 0, halfW_ = 0, halfH_ = 0;

  DrawList list_;
  const GameObject* lifted_ = nullptr;  // this frame's item picked up (Engine::lifted)
  float liftHeight_ = 0;
  bool partial_ = true;
  int lastW_ = 0, lastH_ = 0;  // the target's size and the stage's place in it last frame
  ViewRect lastView_{};
  std::vector<Planned> planned_, previous_;  // this frame's items, the last one's
  bool wholeNext_ = true;  // the next frame draws the whole stage (something else drew on the target)
  struct Dirty {
    int x0, y0, x1, y1;
  };
  std::vector<Dirty> dirty_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
};

}  // namespace snack
