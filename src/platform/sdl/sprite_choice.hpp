#pragma once
// What the sprite cache does for a sprite drawn at a size: a pure choice on plain facts, so
// every case is a row of a table.
#include <ostream>

namespace snack {

/// The size a frame asks for.
enum class SizeKind {
  Crop,   // only the part of large art on the screen, at its exact size
  Exact,  // a size that held for a few frames, or a pulse step: exactly so many pixels
  Step,   // a quarter-octave step: what every sprite falls back to
};

/// What the cache knows when it chooses.
struct SizeFacts {
  SizeKind kind = SizeKind::Step;
  bool have = false;        // a texture of this very size (and part) is there
  bool nearest = false;     // a whole texture of another size can stand in
  bool async = false;       // the window: a worker makes sizes while frames draw
  bool overBudget = false;  // the frame has spent its rasterising time
  bool exactLeft = false;   // the frame may still make an exact size (a few a frame)
  bool steady = false;      // Crop: its part was not made within the last few frames
  bool asked = false;       // Step: the worker is making a picture of this sprite already
  bool large = false;       // Step: it is drawn over kQuickPixels large
};

enum class SpriteMove {
  Use,             // draw with the texture of this size
  Nearest,         // draw with the nearest texture it has
  Rasterise,       // make this size now and draw with it
  RasteriseSmall,  // make a small first picture now and draw with it
  Nothing,         // draw nothing this frame
  Next,            // not settled at this size: try the next kind (Crop, Exact, then Step)
};

struct SpriteChoice {
  SpriteMove move = SpriteMove::Next;
  bool ask = false;  // the worker is asked for the size (for RasteriseSmall: once it is made)
  bool operator==(const SpriteChoice&) const = default;
};

SpriteChoice chooseSprite(const SizeFacts& f);

std::ostream& operator<<(std::ostream& out, const SpriteChoice& c);

}  // namespace snack
