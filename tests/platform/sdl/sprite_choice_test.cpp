// The sprite cache's choice, case by case: what a frame draws a sprite with, and what it asks
// the worker for.
#include "platform/sdl/sprite_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace snack {
namespace {

using enum SpriteMove;

struct Case {
  std::string what;
  SizeFacts facts;
  SpriteChoice want;
};

void expectChoices(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chooseSprite(c.facts), c.want);
  }
}

TEST(SpriteChoice, AStepIsUsedMadeOrStoodInForAsTheFrameAllows) {
  const SizeKind k = SizeKind::Step;
  expectChoices({
      {"a texture of the step is drawn", {.kind = k, .have = true, .async = true, .overBudget = true}, {Use}},
      {"tests and screenshots make every size in the frame", {.kind = k, .nearest = true}, {Rasterise}},
      {"past the budget the nearest stands in, and a later frame makes it",
       {.kind = k, .nearest = true, .overBudget = true},
       {Nearest}},
      {"without any texture, even past the budget, it is made", {.kind = k, .overBudget = true}, {Rasterise}},
      {"with the worker the nearest stands in while it is made", {.kind = k, .nearest = true, .async = true}, {Nearest, true}},
      {"first shown, small: made at once", {.kind = k, .async = true}, {Rasterise}},
      {"first shown, large: a small picture now, the full size from the worker",
       {.kind = k, .async = true, .large = true},
       {RasteriseSmall, true}},
      {"first shown past the budget: left to the worker", {.kind = k, .async = true, .overBudget = true, .large = true},
       {Nothing, true}},
      {"first shown while the worker makes it already: nothing drawn yet", {.kind = k, .async = true, .asked = true},
       {Nothing, true}},
  });
}

TEST(SpriteChoice, AnExactSizeIsMadeAFewAFrameWithinTheBudget) {
  const SizeKind k = SizeKind::Exact;
  expectChoices({
      {"its texture is drawn", {.kind = k, .have = true, .async = true}, {Use}},
      {"made in the frame while some are left", {.kind = k, .exactLeft = true}, {Rasterise}},
      {"none left this frame: the steps draw it", {.kind = k, .nearest = true}, {Next}},
      {"past the budget: the steps draw it", {.kind = k, .overBudget = true, .exactLeft = true}, {Next}},
      {"with the worker: asked for, the steps draw it meanwhile", {.kind = k, .nearest = true, .async = true, .exactLeft = true},
       {Next, true}},
      {"with the worker and nothing drawn yet: the steps make its first picture", {.kind = k, .async = true, .exactLeft = true},
       {Next}},
  });
}

TEST(SpriteChoice, OnlyThePartOnTheScreenIsMadeOnceItStopsMoving) {
  const SizeKind k = SizeKind::Crop;
  expectChoices({
      {"its part is drawn", {.kind = k, .have = true, .steady = true}, {Use}},
      {"made in the frame", {.kind = k, .exactLeft = true, .steady = true}, {Rasterise}},
      {"moved again a moment ago: the steps draw it whole", {.kind = k, .exactLeft = true}, {Next}},
      {"no exact size left this frame: the steps draw it whole", {.kind = k, .steady = true}, {Next}},
      {"with the worker: asked for, the nearest whole texture meanwhile", {.kind = k, .nearest = true, .async = true, .steady = true},
       {Nearest, true}},
      {"with the worker and nothing to stand in: a small picture, never all of it at size",
       {.kind = k, .async = true, .steady = true},
       {RasteriseSmall, true}},
      {"with the worker, moving: the nearest, nothing asked", {.kind = k, .nearest = true, .async = true}, {Nearest}},
  });
}

}  // namespace
}  // namespace snack
