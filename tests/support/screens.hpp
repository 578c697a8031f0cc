#pragma once
// What the screen-shape tests share: the shipped build order, and how a pixel with no art
// (the clear colour) reads.
#include <string>
#include <vector>

#include "support/headless.hpp"

namespace snack::test {

/// The renderer clears to opaque black; an off-screen target starts fully transparent. Art
/// blended over the opaque background keeps its alpha within rounding of opaque.
inline bool bare(unsigned rgba) { return rgba == 0x000000ffu || (rgba & 0xffu) < 0xf0u; }

/// The scenes of the shipped build order (the catalogue loaded by opening its first scene).
inline std::vector<std::string> shippedBuildOrder(Headless& h) {
  h.loadScene("Loading1");
  std::vector<std::string> order = h.engine().catalogue().order();
  EXPECT_GE(order.size(), 10u);
  return order;
}

}  // namespace snack::test
