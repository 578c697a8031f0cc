// Box2D under the catch game: falling bodies, catchers that follow their objects, and
// contact-begin callbacks delivered after the step to both objects' behaviours.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;
using test::near;

/// Logs every contact it receives; a test may add what it does on contact.
class Toucher : public BehaviourOf<Toucher> {
 public:
  std::function<void(Toucher&, const Contact&)> onContact;
  void contact(const Contact& c) override {
    engine().log(gameObject().name() + " touches " + c.other->name() + " tagged " + c.otherTag +
                 " at frame " + std::to_string(engine().frame()));
    if (onContact) onContact(*this, c);
  }
};

struct PhysicsTest : ::testing::Test {
  Headless h{[](BehaviourRegistry& r) { r.add<Toucher>("Toucher"); }};
  Engine& e = h.engine();

  GameObject& body(const std::string& name, const std::string& tag, Vec3 pos, BodyType type,
                   Vec3 size = {1, 1, 0}) {
    GameObject& o = e.create(name);
    o.setTag(tag);
    o.setPosition(pos);
    o.add<BoxCollider>()->setSize(size);
    o.add<PhysicsBody>()->type = type;
    return o;
  }
  std::shared_ptr<Toucher> toucher(GameObject& o) { return e.attach<Toucher>(o, "Toucher"); }
  // Free fall as Box2D integrates it: velocity first, then position, once per step.
  static float fallAfter(int steps, float g = 9.81f) {
    const float dt = PhysicsWorld::kStep;
    return g * dt * dt * static_cast<float>(steps) * static_cast<float>(steps + 1) * 0.5f;
  }
};

TEST_F(PhysicsTest, ADynamicBodyFallsUnderGravity) {
  GameObject& toy = body("toy", "toy", {1, 4, 2}, BodyType::Dynamic);
  h.frame(60);
  EXPECT_TRUE(near(toy.position(), {1, 4 - fallAfter(60), 2}, 1e-3f));
  // Within one step's worth of the continuous free fall, 0.5 g t^2 after one second.
  EXPECT_NEAR(4 - toy.position().y, 0.5f * 9.81f, 9.81f * PhysicsWorld::kStep);
  EXPECT_NEAR(toy.get<PhysicsBody>().velocity().y, -9.81f, 1e-3f);
}

TEST_F(PhysicsTest, BodySettingsShapeTheFall) {
  struct Case {
    const char* what;
    float gravityScale;
    Vec3 initialVelocity;
    Vec3 after30;  // position after 30 frames from the origin
  };
  const float dt = PhysicsWorld::kStep;
  const std::vector<Case> cases = {
      {"no gravity", 0, {}, {0, 0, 0}},
      {"half gravity", 0.5f, {}, {0, -fallAfter(30, 9.81f * 0.5f), 0}},
      {"thrown sideways", 0, {2, 1, 0}, {2 * 30 * dt, 30 * dt, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Headless fresh;
    GameObject& o = fresh.engine().create("toy");
    o.add<BoxCollider>();
    auto pb = o.add<PhysicsBody>();
    pb->gravityScale = c.gravityScale;
    pb->setVelocity(c.initialVelocity);  // before the body exists: its starting velocity
    fresh.frame(30);
    EXPECT_TRUE(near(o.position(), c.after30, 1e-3f));
  }
}

TEST_F(PhysicsTest, WindowFramesAndHeadlessFramesAgree) {
  Headless window;
  GameObject& a = body("toy", "toy", {0, 0, 0}, BodyType::Dynamic);
  GameObject& b = window.engine().create("toy");
  b.add<BoxCollider>();
  b.add<PhysicsBody>();
  for (int i = 0; i < 5; ++i) window.engine().step(0.1f);  // the window's longest frame
  h.frame(30);
  EXPECT_TRUE(near(a.position(), b.position(), 1e-5f));
}

TEST_F(PhysicsTest, AContactReachesBothBehavioursAfterTheStep) {
  GameObject& toy = body("toy", "toy", {0, 1.2f, 0}, BodyType::Dynamic);
  GameObject& basket = body("basket", "catcher", {0, 0, 0}, BodyType::Static);
  auto onToy = toucher(toy);
  toucher(basket);
  bool checked = false;
  onToy->onContact = [&](Toucher&, const Contact& c) {
    // The world is unlocked and the toy stands where this step put it.
    EXPECT_FALSE(toy.get<PhysicsBody>().body()->GetWorld()->IsLocked());
    EXPECT_FLOAT_EQ(toy.position().y, toy.get<PhysicsBody>().body()->GetPosition().y);
    EXPECT_EQ(c.other, &basket);
    checked = true;
  };
  ASSERT_TRUE(h.until([&] { return !h.texts().empty(); }, 2));
  const std::string frame = std::to_string(e.frame() - 1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"toy touches basket tagged catcher at frame " + frame,
                                                 "basket touches toy tagged toy at frame " + frame}));
  EXPECT_TRUE(checked);
  // The gap of 0.2 closes in the frame free fall predicts.
  int expected = 1;
  while (fallAfter(expected) < 0.2f - 2 * b2_linearSlop) ++expected;
  EXPECT_NEAR(static_cast<double>(e.frame()), expected, 1);
  // A solid catcher holds the toy on top of it, and a resting toy starts no new contact.
  h.seconds(1);
  EXPECT_NEAR(toy.position().y, 1.0f, 0.03f);
  EXPECT_EQ(h.texts().size(), 2u);
}

TEST_F(PhysicsTest, ATriggerCatcherReportsAndLetsTheToyThrough) {
  GameObject& toy = body("toy", "toy", {0, 1.2f, 0}, BodyType::Dynamic);
  GameObject& basket = body("basket", "catcher", {0, 0, 0}, BodyType::Kinematic);
  basket.get<BoxCollider>().setTrigger(true);
  toucher(basket);
  h.seconds(1);
  EXPECT_EQ(h.texts().size(), 1u);
  EXPECT_LT(toy.position().y, -1.0f);
}

TEST_F(PhysicsTest, ADisabledColliderOrInactiveObjectTakesNoContacts) {
  struct Case {
    const char* what;
    std::function<void(GameObject& toy, GameObject& basket)> off;
    bool toyFalls;  // a toy whose own collider is off leaves the simulation and stays put
  };
  const std::vector<Case> cases = {
      {"catcher's collider disabled",
       [](GameObject&, GameObject& b) { b.get<BoxCollider>().setEnabled(false); }, true},
      {"toy's collider disabled", [](GameObject& t, GameObject&) { t.get<BoxCollider>().setEnabled(false); },
       false},
      {"catcher inactive", [](GameObject&, GameObject& b) { b.setActive(false); }, true},
      {"catcher's body disabled", [](GameObject&, GameObject& b) { b.get<PhysicsBody>().setEnabled(false); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Headless fresh([](BehaviourRegistry& r) { r.add<Toucher>("Toucher"); });
    Engine& en = fresh.engine();
    auto make = [&](const std::string& name, Vec3 pos, BodyType type) -> GameObject& {
      GameObject& o = en.create(name);
      o.setTag(name);
      o.setPosition(pos);
      o.add<BoxCollider>();
      o.add<PhysicsBody>()->type = type;
      en.attach(o, "Toucher");
      return o;
    };
    GameObject& toy = make("toy", {0, 1.5f, 0}, BodyType::Dynamic);
    GameObject& basket = make("basket", {0, 0, 0}, BodyType::Static);
    // On from the start, off before the toy arrives: a body made earlier must stop too.
    fresh.frame(2);
    c.off(toy, basket);
    const float before = toy.position().y;
    fresh.seconds(1);
    EXPECT_TRUE(fresh.texts().empty());
    if (c.toyFalls) {
      EXPECT_LT(toy.position().y, -1.0f);  // nothing held it
    } else {
      EXPECT_EQ(toy.position().y, before);
    }
  }
}

TEST_F(PhysicsTest, AKinematicCatcherFollowsItsMovedObject) {
  GameObject& basket = body("basket", "catcher", {0, -2, 0}, BodyType::Kinematic, {2, 0.5f, 0});
  GameObject& toy = body("toy", "toy", {3, 0, 0}, BodyType::Dynamic);
  toucher(basket);
  h.frame();
  // Dragged under the falling toy: the body goes where its object went.
  basket.setPosition({3, -2, 0});
  h.frame();
  const b2Vec2 p = basket.get<PhysicsBody>().body()->GetPosition();
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.y, -2.0f);
  EXPECT_TRUE(near(basket.position(), {3, -2, 0}));  // never pushed off by what it catches
  ASSERT_TRUE(h.until([&] { return !h.texts().empty(); }, 2));
  EXPECT_EQ(h.texts()[0].rfind("basket touches toy tagged toy", 0), 0u) << h.texts()[0];
  EXPECT_NEAR(toy.position().x, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, ADynamicBodyPlacedByTheGameStartsFromThere) {
  GameObject& toy = body("toy", "toy", {0, 0, 0}, BodyType::Dynamic);
  h.frame(10);
  toy.setPosition({-2, 5, 1});
  h.frame();
  EXPECT_NEAR(toy.position().x, -2.0f, 1e-5f);
  EXPECT_LT(toy.position().y, 5.0f);
  EXPECT_GT(toy.position().y, 5.0f - 0.1f);
  EXPECT_EQ(toy.position().z, 1.0f);
}

TEST_F(PhysicsTest, TheShapeFollowsScaleAndCentre) {
  // A toy that pops in from nothing must still land on the catcher at its full size.
  GameObject& toy = body("toy", "toy", {0, 3, 0}, BodyType::Dynamic);
  toy.transform().setLocalScale({0, 0, 1});
  GameObject& shelf = body("shelf", "shelf", {0, 0, 0}, BodyType::Static, {4, 1, 0});
  shelf.transform().setLocalScale({1, 2, 1});
  shelf.get<BoxCollider>().setCenter({0, 0.25f, 0});
  h.frame();
  toy.transform().setLocalScale({1, 1, 1});
  h.seconds(2);
  // Shelf top: centre 0.25 * 2, plus half of 1 * 2; the toy rests half its size above.
  EXPECT_NEAR(toy.position().y, 0.5f + 1.0f + 0.5f, 0.03f);
}

TEST_F(PhysicsTest, DestroyingAToyInsideItsCatchIsSafe) {
  GameObject& coin = body("coin", "coin", {5, 5, 0}, BodyType::Kinematic);
  coin.setActive(false);  // a template: no body until a clone is active
  GameObject& basket = body("basket", "catcher", {0, 0, 0}, BodyType::Static, {3, 1, 0});
  GameObject& toy = body("toy", "toy", {0, 1.5f, 0}, BodyType::Dynamic);
  GameObject& ghost = body("ghost", "ghose", {1.1f, 1.5f, 0}, BodyType::Dynamic);
  auto onBasket = toucher(basket);
  toucher(toy);
  ObjectRef toyRef = &toy, ghostRef = &ghost;
  onBasket->onContact = [&](Toucher& self, const Contact& c) {
    // What the catch game does: a coin where the toy was, and the toy gone.
    GameObject& made = self.engine().clone(coin, c.other->position());
    made.setActive(true);
    self.engine().destroy(*c.other);
  };
  h.frame();
  EXPECT_EQ(e.physics().bodyCount(), 3u);
  ASSERT_TRUE(h.until([&] { return !toyRef && !ghostRef; }, 2));
  EXPECT_TRUE(h.errors().empty());
  // Both falling bodies hit in the same step; each was reported once and is gone.
  EXPECT_EQ(h.texts().size(), 3u);  // basket x2, toy x1
  h.frame();
  EXPECT_EQ(e.physics().bodyCount(), 3u);  // the basket and two coins
  std::size_t coins = 0;
  for (GameObject* o : e.objects())
    if (o->name() == "coin (Clone)") ++coins;
  EXPECT_EQ(coins, 2u);
}

TEST_F(PhysicsTest, RemovingTheBodyOrTheObjectFreesTheBox2DBody) {
  GameObject& a = body("a", "toy", {0, 0, 0}, BodyType::Dynamic);
  GameObject& b = body("b", "toy", {5, 0, 0}, BodyType::Dynamic);
  h.frame();
  EXPECT_EQ(e.physics().bodyCount(), 2u);
  a.remove(a.get<PhysicsBody>());
  e.destroy(b);
  EXPECT_EQ(e.physics().bodyCount(), 2u);  // both wait for the end of the frame
  h.frame();
  EXPECT_EQ(e.physics().bodyCount(), 0u);
  const float y = a.position().y;
  h.frame(5);
  EXPECT_EQ(a.position().y, y);  // no body, no fall
}

TEST_F(PhysicsTest, ACloneCopiesTheSettingsNotTheBody) {
  GameObject& toy = body("toy", "toy", {0, 0, 0}, BodyType::Dynamic);
  toy.get<PhysicsBody>().gravityScale = 0;
  toy.get<PhysicsBody>().initialVelocity = {1, 0, 0};
  h.frame();
  GameObject& copy = e.clone(toy, Vec3{0, 3, 0});
  EXPECT_EQ(copy.get<PhysicsBody>().body(), nullptr);
  EXPECT_EQ(copy.get<PhysicsBody>().gravityScale, 0);
  h.frame();
  ASSERT_NE(copy.get<PhysicsBody>().body(), nullptr);
  EXPECT_NE(copy.get<PhysicsBody>().body(), toy.get<PhysicsBody>().body());
  EXPECT_EQ(e.physics().bodyCount(), 2u);
  EXPECT_NEAR(copy.position().x, PhysicsWorld::kStep, 1e-5f);
}

TEST_F(PhysicsTest, GravityCanBeChanged) {
  e.physics().setGravity({0, 0, 0});
  EXPECT_TRUE(near(e.physics().gravity(), {0, 0, 0}));
  GameObject& toy = body("toy", "toy", {0, 0, 0}, BodyType::Dynamic);
  h.frame(10);
  EXPECT_TRUE(near(toy.position(), {0, 0, 0}));
}

}  // namespace
}  // namespace snack
