#pragma once
// Draws the engine's draw list on an SDL renderer: sprites, texts and particles, sorted the
// way the engine's hit test reads the screen (draw order, then far z first, then creation).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/services.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FPoint;
typedef struct _TTF_Font TTF_Font;

namespace snack {

class Renderer {
 public:
  /// Opens the font (Settings::fontPath, else the usual DejaVu Sans Bold locations); a
  /// missing font throws DataError naming every path tried.
  Renderer(SDL_Renderer* target, const AssetCatalogue& assets, const Settings& settings);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws every active object's visible sprite, text and particles over a cleared target,
  /// with the engine's camera fitted to the target's pixel size. Does not present.
  void draw(Engine& engine);

  // --- screen-space drawing, for overlays such as the advert card --------------------
  int outputWidth() const;
  int outputHeight() const;
  void fillRect(float x, float y, float w, float h, unsigned rgba);
  /// Text whose cap height is capPx pixels, its line centred vertically on y; x is the
  /// left edge, centre or right edge by `align`.
  void drawText(const std::string& text, float capPx, unsigned color, unsigned outline, float x, float y,
                TextAlign align);

  // --- what the last frame used, for tests and benchmarks ----------------------------
  struct Stats {
    int sprites = 0, texts = 0, particles = 0;
    int rasterised = 0;       // textures made this frame (a cache miss each)
    int turned = 0;           // turned sprites drawn turned into a texture, then copied upright
    int turnedMade = 0;       // textures made this frame to keep a turned sprite at its angle
    int turnedKept = 0;       // textures kept drawn turned, once the frame is done
    double spritePixels = 0;  // area of the sprites drawn: the overdraw the frame pays for
  };
  const Stats& stats() const { return stats_; }
  /// Pixel size of the texture the sprite was last drawn with.
  std::optional<std::pair<int, int>> spriteTextureSize(const std::string& sprite) const;
  const std::filesystem::path& fontFile() const { return fontFile_; }

  /// Textures not used for this many frames may go once the cache is over its budget.
  static constexpr std::uint64_t kIdleFrames = 120;
  static constexpr std::size_t kCacheBudgetBytes = 192u << 20;
  /// A size held this many frames gets a texture of exactly that size (software renderer);
  /// at most kExactPerFrame such textures are made in one frame, so a new scene never stalls.
  static constexpr int kSteadyFrames = 3;
  static constexpr int kExactPerFrame = 16;
  /// Turned sprites (software renderer) are kept drawn at their angle, in steps of this many
  /// degrees, and copied upright; a handful of screens' worth at most.
  static constexpr float kTurnStepDegrees = 0.5f;
  static constexpr std::size_t kTurnedBudgetBytes = 48u << 20;
  static constexpr std::size_t kTurnedMaxTextures = 96;

 private:
  struct Texture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::uint64_t lastUsed = 0;
    bool opaque = false;
    std::uint64_t id = 0;  // never reused, unlike the SDL pointer
    int opaqueFirst = 0, opaqueEnd = 0;  // the longest run of rows without a see-through pixel
  };
  /// A texture drawn turned: its angle, side lengths and flip on screen, quantised.
  struct TurnKey {
    std::uint64_t source;
    int lenU, lenV, angU, angV;
    bool flipX;
    bool operator==(const TurnKey&) const = default;
  };
  struct TurnKeyHash {
    std::size_t operator()(const TurnKey& k) const;
  };
  struct SpriteTextures {
    bool failed = false;             // warned once; never retried
    bool raster = false;             // PNG: one texture at its own size
    float nativeW = 0, nativeH = 0;  // SVG size in pixels at scale 1
    std::filesystem::path file;
    struct Entry {
      int bucket;                 // quarter-octave step of the drawing's own size
      std::pair<int, int> exact;  // or exactly this many pixels (software renderer)
      Texture t;
    };
    std::vector<Entry> entries;
    struct Candidate {
      std::pair<int, int> size;
      std::uint64_t lastFrame;
      int frames;
    };
    std::vector<Candidate> candidates;  // exact sizes drawn in the last frames
    std::pair<int, int> lastSize{0, 0};
  };
  struct TextKey {
    int px;
    unsigned color, outline;
    bool operator==(const TextKey&) const = default;
  };
  struct TextTexture {
    TextKey key;
    Texture t;
    int ascentPx = 0;  // from the texture's top to the baseline
  };
  struct Item {
    int order;
    float z;
    std::uint64_t serial;
    int kind;  // 0 sprite, 1 text, 2 particles: an object's sprite lies under its own text
    const Component* c;
  };

  void collect(const Engine& engine);
  bool coversTarget(const SpriteRenderer& s) const;
  void drawSprite(Engine& engine, const SpriteRenderer& s);
  void drawTextMesh(const TextMesh& t);
  void drawParticles(Engine& engine, const ParticleEffect& p);
  const Texture* spriteTexture(Engine* engine, const std::string& sprite, float needW, float needH,
                               std::pair<int, int> exact);
  const Texture* rasterise(Engine* engine, const std::string& sprite, SpriteTextures& st, int bucket,
                           std::pair<int, int> exact);
  const TextTexture* textTexture(const std::string& text, int px, unsigned color, unsigned outline);
  void corners(const Affine& world, float x0, float y0, float x1, float y1, SDL_FPoint* out) const;
  void quad(const Texture& tex, const SDL_FPoint* corners, unsigned rgba, bool flipX);
  bool drawTurned(const Texture& tex, const SDL_FPoint* corners, unsigned rgba, bool flipX);
  void trimTurned();
  void evict();
  void destroyTexture(Texture& t);

  SDL_Renderer* r_;
  const AssetCatalogue& assets_;
  TTF_Font* font_ = nullptr;
  std::filesystem::path fontFile_;
  float capPerPt_ = 0.73f;  // cap height per point of the font
  int fontPt_ = 0, fontOutline_ = 0;

  std::unordered_map<std::string, SpriteTextures> sprites_;
  std::unordered_map<std::string, std::vector<TextTexture>> texts_;
  Texture disc_;
  std::size_t cacheBytes_ = 0;
  std::uint64_t frame_ = 0;
  int maxTexture_ = 4096;
  bool software_ = false;
  int exactBudget_ = 0;

  // Camera of the frame being drawn: world units to target pixels.
  float ppu_ = 96, camX_ = 0, camY_ = 0, halfW_ = 0, halfH_ = 0;

  std::vector<Item> items_;
  std::unordered_map<TurnKey, Texture, TurnKeyHash> turned_;
  std::vector<TurnKey> turnAsked_, turnAskedBefore_;  // not cached, asked this frame and the last
  std::size_t turnedBytes_ = 0;
  Texture scratch_;  // a new angle is drawn turned here, then copied
  std::uint64_t nextTextureId_ = 1;

  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  Stats stats_;
};

}  // namespace snack
