// What a press takes is what the player sees on top there: the draw list stacks the frame and
// the hit test picks a touch area by the same rule (draw order, then nearer z, then created
// later).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/draw_list.hpp"
#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Made {
  const char* name;
  int order;
  float z;
  Vec3 at{};                       // where it stands (x, y); all of them cover the origin unless moved
  std::optional<float> parentZ{};  // set: it is the child of an object at that depth
};

/// A sprite with a touch area of the same 1 x 1 square.
GameObject& make(Engine& e, const Made& m) {
  GameObject* parent = nullptr;
  if (m.parentZ) {
    parent = &e.create(std::string(m.name) + " parent");
    parent->setPosition({0, 0, *m.parentZ});
  }
  GameObject& o = e.create(m.name, parent);
  o.transform().setLocalPosition({m.at.x, m.at.y, m.z});
  o.add<BoxCollider>()->setSize({1, 1, 0});
  auto sprite = o.add<SpriteRenderer>();
  sprite->setSprite("art");
  sprite->setOrder(m.order);
  return o;
}

/// The object of the topmost draw item whose touch area holds the point.
std::string drawnOnTopAt(const DrawList& list, Vec3 p) {
  const auto& items = list.items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const GameObject& o = *it->component->owner();
    if (const auto* col = o.tryGet<BoxCollider>(); col && col->contains(p)) return o.name();
  }
  return "";
}

TEST(DrawListTest, APressTakesTheObjectDrawnOnTopThere) {
  struct Case {
    const char* what;
    std::vector<Made> made;  // in creation order
    const char* top;
  };
  const Case cases[] = {
      {"higher order on top", {{"a", 2, 0}, {"b", 1, 0}}, "a"},
      {"higher order on top, created first", {{"a", 1, 0}, {"b", 2, 0}}, "b"},
      {"order beats depth", {{"a", 2, 5}, {"b", 1, -5}}, "a"},
      {"below zero too", {{"a", -1, 0}, {"b", -2, -9}}, "a"},
      {"same order: nearer z on top", {{"a", 0, 1}, {"b", 0, 0}}, "b"},
      {"same order: nearer z on top, created first", {{"a", 0, -1}, {"b", 0, 0}}, "a"},
      {"same order and z: created later on top", {{"a", 0, 0}, {"b", 0, 0}}, "b"},
      {"order, then z, then creation", {{"a", 3, 0}, {"b", 3, -1}, {"c", 3, -1}, {"d", 2, -9}}, "c"},
      {"a child stacks by its depth in the world", {{"a", 0, -1}, {"b", 0, 1, {}, -3.0f}}, "b"},
      // One with no depth (drawn, but under everything of its order) must not lift the far
      // square over the near one; the first one, far off, only gives the sort a start.
      {"a depth that is not a number leaves the others' order alone",
       {{"bottom", 0, 5, {3, -3}}, {"near", 0, 0}, {"lost", 0, kNaN, {3, 3}}, {"far", 0, 1}},
       "near"},
  };
  for (const Case& c : cases) {
    Headless h;
    Engine& e = h.engine();
    for (const Made& m : c.made) make(e, m);
    DrawList list;
    list.collect(e);
    ASSERT_EQ(list.items().size(), c.made.size()) << c.what;
    EXPECT_EQ(drawnOnTopAt(list, {0, 0, 0}), c.top) << c.what;
    GameObject* hit = e.hitTest({0, 0, 0});
    ASSERT_NE(hit, nullptr) << c.what;
    EXPECT_EQ(hit->name(), c.top) << c.what;
    // And a real press there goes to it.
    h.press(Vec3{0, 0, 0});
    ASSERT_NE(e.pressed(), nullptr) << c.what;
    EXPECT_EQ(e.pressed()->name(), c.top) << c.what;
    h.release();
  }
}

TEST(DrawListTest, EverythingDrawnIsStackedByOneOrder) {
  // Twelve sprites at mixed orders and depths, one of them with no depth: every pair in the
  // list is drawn bottom first, which a sort fed an inconsistent rule does not promise.
  Headless h;
  Engine& e = h.engine();
  const float depths[] = {5, 0, kNaN, 1, 2, 0, -2, 1, 0, -1, 3, 0};
  for (int i = 0; i < 12; ++i)
    make(e, {"o", i < 4 ? 0 : i % 3, depths[i], {static_cast<float>(i), 0}});
  DrawList list;
  list.collect(e);
  const auto& items = list.items();
  ASSERT_EQ(items.size(), 12u);
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      EXPECT_FALSE(drawsOver(items[i].rank, items[j].rank)) << i << " is drawn before " << j;
  EXPECT_TRUE(std::isnan(items.front().rank.depth)) << "no depth is the farthest of its order";
}

TEST(DrawListTest, AnObjectsSpriteLiesUnderItsTextAndOnlyWhatShowsIsListed) {
  Headless h;
  Engine& e = h.engine();
  auto text = [](GameObject& o, const std::string& s, int order) {
    auto t = o.add<TextMesh>();
    t->setText(s);
    t->order = order;
    return t;
  };
  GameObject& sign = make(e, {"sign", 4, 0});
  text(sign, "Open", 4);
  GameObject& label = e.create("label");  // created later, same order and depth: over the sign's text
  text(label, "Hi", 4);

  // None of these shows.
  make(e, {"hidden", 9, 0}).get<SpriteRenderer>().setVisible(false);
  make(e, {"no art", 9, 0}).get<SpriteRenderer>().setSprite("");
  make(e, {"clear", 9, 0}).get<SpriteRenderer>().setColor(0xffffff00u);
  make(e, {"off", 9, 0}).setActive(false);
  GameObject& shut = e.create("shut");
  shut.setActive(false);
  make(e, {"in a shut parent", 9, 0}).transform().setParent(&shut, false);
  text(e.create("blank"), "", 9);
  text(e.create("clear text"), "Boo", 9)->color = 0x3a2a1a00u;

  DrawList list;
  list.collect(e);
  std::vector<std::pair<std::string, DrawKind>> seen;
  for (const DrawItem& it : list.items()) seen.emplace_back(it.component->owner()->name(), it.rank.kind);
  const std::vector<std::pair<std::string, DrawKind>> want = {
      {"sign", DrawKind::Sprite}, {"sign", DrawKind::Text}, {"label", DrawKind::Text}};
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace snack
