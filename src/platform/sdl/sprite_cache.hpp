#pragma once
// Sprite textures: each sprite's art rasterised at the sizes it is drawn at, kept while its
// scene runs; the next scene's art can be rasterised ahead, off the game thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/services/services.hpp"
#include "platform/sdl/art_worker.hpp"
#include "platform/sdl/rasteriser.hpp"
#include "platform/sdl/texture.hpp"

struct SDL_PixelFormat;

namespace snack {

class Frame;

class SpriteCache {
 public:
  SpriteCache(TextureHost& host, const AssetCatalogue& assets);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  /// A size held this many frames gets a texture of exactly that size (software renderer);
  /// at most kExactPerFrame such textures are made in one frame, so a new scene never stalls.
  static constexpr int kSteadyFrames = 3;
  static constexpr int kExactPerFrame = 16;
  /// A sprite whose size of its own gave way to another kRestlessSizes times within
  /// kRestlessFrames (a button that pulses, held a moment at each end) gets no more until a
  /// size holds kCalmFrames: it is drawn from a few kept sizes (pulse steps) instead of being
  /// rasterised at each end. Many sizes drawn at once (one art at many sizes) replace nothing.
  static constexpr int kRestlessSizes = 2;
  static constexpr std::uint64_t kRestlessFrames = 120;
  static constexpr int kCalmFrames = 60;
  /// Pulse steps a restless sprite keeps at most (the ones drawn last).
  static constexpr int kPulseSizes = 6;
  /// Art drawn for the first time at up to this many pixels is made whole at once even with
  /// setAsync; larger art gets a small picture first.
  static constexpr float kQuickPixels = snack::kQuickPixels;
  /// Bytes of pixels prepared for the next scene a frame makes into textures (at least one
  /// picture); a scene's first frame takes in all that is ready.
  static constexpr std::size_t kIntakeBytes = 4u << 20;
  /// Art over 1 / kLargeShare of the screen is large: held only while a scene draws it (or is
  /// about to: prepared art of a scene's hidden items stays small).
  static constexpr std::size_t kLargeShare = 16;

  /// Takes in the art rasterised ahead (see prepare) and starts the frame's counts.
  void beginFrame();
  /// After the frame is drawn: the first frame of a new scene drops what only the old one used.
  void endFrame();

  /// The texture to draw the sprite with at about needW x needH pixels, or exactly `exact`
  /// pixels once that size has held (0 x 0: no exact size). Null for art that cannot be
  /// drawn: it is reported once, as a warning on `frame`, and never tried again; null too
  /// while the worker makes art the frame had no time for (see setAsync).
  /// A `crop` (art larger than the screen) asks for only that part of it at the exact size,
  /// made at once; the texture's own crop says whether it holds only that part (a sprite
  /// whose crop changes from frame to frame is drawn whole from the shared steps instead).
  const Texture* get(Frame& frame, const std::string& sprite, float needW, float needH,
                     std::pair<int, int> exact, Crop crop = {});

  /// In the window: a sprite drawn at a size it has no texture for, but with a texture of
  /// another size, is drawn with that one while the worker makes the new size; art drawn for
  /// the first time is made at once (small first when large, the full size from the worker),
  /// unless the frame has spent its budget: then it is not drawn until the worker has made it.
  /// Off (screenshots, tests): every size is made in the frame that first draws it.
  void setAsync(bool on) { async_ = on; }

  /// Rasterising time a frame may spend on sizes a sprite already has a texture near
  /// (0: no limit). Past it such a sprite is drawn with its nearest texture and gets its own
  /// size in a later frame; art with no texture at all is always rasterised.
  void setFrameBudget(double seconds) { budget_ = seconds; }

  /// Where there are no threads (the page): no worker thread; what it would rasterise is
  /// rasterised on the game thread instead, about `seconds` at the start of each frame (0: a
  /// worker thread, the default). A picture too large for one slice is drawn in bands of
  /// rows over several frames. waitForWorker then rasterises all that is asked at once.
  void setWorkSlice(double seconds) { worker_.setSlice(seconds); }

  /// A sprite as the next scene will draw it.
  struct Want {
    std::string sprite;
    float needW = 0, needH = 0;
    std::pair<int, int> exact{0, 0};
    Crop crop = {};
  };
  /// Rasterises these on a worker thread; each is a texture from the frame after it is ready,
  /// kept for the next scene (see sceneChanged). Replaces any earlier list not yet done.
  /// With `firstPictures`, only the small first pictures of its large art (see setAsync), and
  /// with `smallArtToo` its other art at its drawn size: what a first frame shows at once.
  void prepare(const std::vector<Want>& wants, bool firstPictures = false, bool smallArtToo = false);
  /// Whether every prepared sprite is a texture by now.
  bool prepared();
  /// Waits until the worker has rasterised all it was asked for (prepared art and the frames'
  /// asks); the next frame takes it in.
  void waitForWorker();

  /// A new scene starts: after its first frame, every texture neither it used nor prepared
  /// for it is dropped. With `keepArt`, what this scene draws is kept through the scenes
  /// after it (the loading screen, which comes back between every two scenes); only the
  /// budget drops it, and a scene that does not draw it drops its large textures (over
  /// 1 / kLargeShare of the screen).
  /// `shown`, when given, names every sprite the new scene's objects carry: the old scene's
  /// textures of other sprites go at once, before its first frame, so the two scenes' art is
  /// never held together.
  void sceneChanged(bool keepArt = false, const std::unordered_set<std::string>* shown = nullptr);

  /// A small picture of the sprite, `longSide` pixels on its long side, in RGBA32, made now
  /// and not kept: the frame around the stage is made from the backdrop so. Null for art that
  /// cannot be drawn (the frame that draws the sprite itself tells why).
  SurfaceHandle picture(Frame& frame, const std::string& sprite, int longSide);

  /// Whether the sprite has textures and none of them has a see-through pixel.
  bool opaque(const std::string& sprite) const;
  /// Pixel size of the texture the sprite was last drawn with.
  std::optional<std::pair<int, int>> lastSize(const std::string& sprite) const;
  /// How many textures the sprite has now.
  std::size_t textures(const std::string& sprite) const;

  std::size_t bytes() const { return bytes_; }
  /// The `n` largest textures now, largest first: "name WxH" each.
  std::vector<std::string> largest(std::size_t n) const;
  /// Drops the textures last used before frame `idleBefore`.
  void evict(std::uint64_t idleBefore);
  /// Drops the sizes a sprite was drawn at before frame `idleBefore` when it has been drawn at
  /// another since (a sprite a tween lifted, grew or moved on keeps its latest size only);
  /// art prepared for a scene not begun yet stays.
  void dropStaleSizes(std::uint64_t idleBefore);

 private:
  struct Entry {
    int bucket;                 // quarter-octave step of the drawing's own size
    std::pair<int, int> exact;  // or exactly this many pixels (software renderer)
    Texture t;
    std::uint64_t scene;        // the last scene that used it, or the one it was prepared for
    bool kept = false;          // drawn by a scene whose art stays (see sceneChanged)
  };
  struct Candidate {
    std::pair<int, int> size;
    std::uint64_t lastFrame;
    int frames;
  };
  using Art = SpriteArt;  // copied to the worker
  using Job = ArtJob;
  using Done = ArtDone;
  struct Sprite {
    bool failed = false;  // warned once; never retried
    Art art;
    std::list<Entry> entries;  // a list: a frame holds on to the textures it has drawn with
    std::vector<Candidate> candidates;  // exact sizes drawn in the last frames
    std::pair<int, int> lastSize{0, 0};
    std::uint64_t cropMade = 0;  // the frame that last made a cropped texture (0: none)
    std::vector<std::uint64_t> replacedAt;  // frames that dropped a size of its own for another, lately
    bool restless = false;  // its size keeps changing (a pulse): drawn from its steps only
  };
  /// What a frame asks of a sprite.
  struct Need {
    const std::string& sprite;
    float needW, needH;
    std::pair<int, int> exact;
    Crop crop;
  };

  Sprite& find(Frame* frame, const std::string& sprite);
  int bucketFor(const Sprite& st, float needW, float needH) const;
  bool fits(int w, int h) const { return w > 0 && h > 0 && w <= host_.maxTexture && h <= host_.maxTexture; }
  /// Draws with the texture: it was used by this frame and this scene.
  const Texture* use(Sprite& st, Entry& e);
  /// The three sizes get tries in turn (see chooseSprite): only the part on the screen, a
  /// size of its own, a quarter-octave step. Empty: not settled at that size.
  std::optional<const Texture*> getCrop(Frame& frame, Sprite& st, const Need& n);
  std::optional<const Texture*> getExact(Frame& frame, Sprite& st, const Need& n);
  const Texture* getStep(Frame& frame, Sprite& st, const Need& n);
  /// Counts the frames the exact size has held (the sprite's candidates): whether it gets a
  /// texture of its own now (not while the sprite is restless).
  bool holds(Sprite& st, std::pair<int, int> exact);
  const Texture* rasterise(Frame& frame, const std::string& sprite, Sprite& st, int bucket,
                           std::pair<int, int> exact, Crop crop = {});
  /// `replaces`: the sprite's other textures this frame did not draw go (a size that held).
  const Texture* store(Sprite& st, Raster raster, int bucket, std::pair<int, int> exact, Crop crop,
                       std::uint64_t scene, bool replaces);
  bool overBudget() const { return budget_ > 0 && spent_ >= budget_; }
  /// The sprite's whole (uncropped) texture nearest in size to the one it needs, if any.
  Entry* nearest(Sprite& st, float needW, float needH);
  /// Drops a restless sprite's least recently drawn pulse steps past kPulseSizes.
  void keepFewSteps(Sprite& st);
  /// Asks the worker for a size of a sprite drawn now; the frame draws with what it has.
  void ask(const std::string& sprite, const Sprite& st, int bucket, std::pair<int, int> exact, Crop crop);
  void drop(Texture& t);

  TextureHost& host_;
  const AssetCatalogue& assets_;
  std::unordered_map<std::string, Sprite> sprites_;
  std::size_t bytes_ = 0;
  int exactBudget_ = 0;
  double budget_ = 0, spent_ = 0;
  std::uint64_t scene_ = 0;
  bool sceneStarted_ = false;
  bool keepScene_ = false;  // the current scene's art stays after it

  bool async_ = false;
  // SDL shares one format record among the surfaces of a layout: held from here, the game
  // thread makes it, and the worker's pictures share it rather than the worker making it.
  SDL_PixelFormat* rasterFormat_ = nullptr;

  // One worker rasterises, in the order asked (a frame's asks before prepared art); the game
  // thread makes the textures when a frame takes the pictures in.
  ArtWorker worker_;
  std::size_t pending_ = 0;     // prepared jobs not yet taken in
  std::vector<Job> asked_;      // a frame's asks not yet taken in
  std::vector<std::string> replaced_;  // sprites given a size that held by the worker this frame
};

}  // namespace snack
