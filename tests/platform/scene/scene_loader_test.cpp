// Scene files: what a valid file builds, what a broken one says, and that the game's own
// scene folder loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/registry.hpp"
#include "platform/motion/argtween.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/components.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/scene.hpp"
#include "platform/sdl/screenshot.hpp"
#include "platform/services/services.hpp"
#include "shell/play_order.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

/// A tiny behaviour with a number field, object fields and operations with and without a number.
class Mixer : public BehaviourOf<Mixer> {
 public:
  // The full scene sets this to 2, so a value of 1 after loading would mean the file's number
  // never reached the field.
  float speed = 1;
  // No scene in these tests sets this field, so it shows that a field absent from the file keeps
  // the value the type starts with.
  std::string label = "mixer";
  // Loading checks the name against the objects of the file, and the tests read it back through
  // `target.name`. The name has to exist somewhere in the same document, before or after the
  // object that uses it.
  ObjectField target;
  // Each entry is checked by itself, so an error path ends in the entry's index: a bad second name
  // is reported at `fields/items/1`.
  std::vector<ObjectField> items;
  int last = 0;
  // Having no parameter is what makes "Play" refuse an "arg" key, while `go` below takes an int
  // and therefore requires one. The button and onComplete error cases depend on this difference.
  void play() {}
  void go(int n) { last = n; }
};

// The names given here are what a document writes and what the error hints list. The hint for an
// unknown field prints them sorted (items, label, speed, target), not in the order of
// registration, so a new field here also changes an expected message in the hostile-document test.
void registerMixer(BehaviourRegistry& r) {
  r.add<Mixer>("Mixer")
      .field("speed", &Mixer::speed)
      .field("label", &Mixer::label)
      .field("target", &Mixer::target)
      .field("items", &Mixer::items)
      .op("Play", &Mixer::play)
      .op("Go", &Mixer::go);
}

// Finds a component by its C++ type, with the first match winning, and returns null when the
// object has none. Most callers dereference the result at once, so a component that failed to load
// crashes the test rather than failing one expectation. The pointer belongs to the spec and is
// valid only while the SceneData lives.
template <class T>
const T* component(const ObjectSpec& o) {
  // The cast goes by the dynamic type, so asking for a base class would return whichever derived
  // component was attached first.
  for (auto& c : o.components)
    if (auto* p = dynamic_cast<const T*>(c.get())) return p;
  return nullptr;
}

// Holds a loader over a small registry and a catalogue filled by hand, so that documents can be
// parsed without files on disk. The registry and assets stand before the loader because members
// are built in declaration order and the loader's initialiser takes both.
struct SceneLoaderTest : ::testing::Test {
  BehaviourRegistry registry;
  AssetCatalogue assets;
  SceneLoader loader{registry, assets};

  // This body runs after the loader has been constructed, so the loader has to look names up at
  // parse time. Tests that register another type before calling `parse` rely on the same thing.
  SceneLoaderTest() {
    registerMixer(registry);
    // The size 3 x 2 differs from the [4, 2.5] that the full scene gives its renderer, which lets
    // the test tell the two sources apart.
    assets.addSprite("bowl", 3, 2);
    // The second object of the full scene names this sprite without a size and so takes 5.4 x 9.6
    // from here.
    assets.addSprite("bg", 5.4f, 9.6f);
    // There is no "mix-3", and the animator error case uses that name for its unknown frame.
    assets.addSprite("mix-1", 1, 1);
    assets.addSprite("mix-2", 1, 1);
    assets.addSprite("star", 0.2f, 0.2f);
    // The second argument is the clip's length in seconds, which a sound source reports as
    // `clipLength()` right after loading.
    assets.addClip("pop", 0.4);
  }

  // Scene name and file name are fixed and nothing is read from disk. The file name is only a
  // label, which is why the expected errors in this fixture start with "assets/scenes/Scene1.json:
  // ".
  SceneData parse(const std::string& text) {
    return loader.parseText(text, "Scene1", "assets/scenes/Scene1.json");
  }

  // Turns the outcome of a parse into text that can be compared. Only DataError is caught: an
  // exception of another type, such as one thrown by the JSON library, escapes and fails the test,
  // so the callers also check that the loader converts such errors.
  std::string errorOf(const std::string& text) {
    try {
      parse(text);
    } catch (const DataError& e) {
      return e.what();
    }
    // A document that loads when it should not then shows up as a readable mismatch instead of an
    // empty string.
    return "(no error)";
  }
};

// One object carries each kind of component, and a second has just a sprite to show the defaults.
// "Menu" and "Controller" are not objects of this document, yet it loads: the object named by a
// button or an onComplete is not looked up in the file, unlike a tween's target or an object
// field.
const char* kFullScene = R"({
  "objects": [
    { "name": "bowl", "tag": "Target", "active": false, "keepAlive": true,
      "pos": [0, -1], "rot": [0, 0, 30], "scale": [2, 3],
      "sprite":   { "sprite": "bowl", "order": 2, "visible": false, "size": [4, 2.5], "pivot": [0.5, 0],
                    "color": "#ff8000" },
      "collider": { "size": [3, 2], "center": [0, 0.5], "enabled": false, "trigger": true },
      "body":     { "type": "kinematic", "gravityScale": 0.5, "linearDamping": 0.1, "fixedRotation": false,
                    "velocity": [1, -2] },
      "particles":{ "burst": 12, "rate": 4, "duration": 1.5, "lifetime": 0.6, "speed": 2, "spread": 90,
                    "direction": 45, "gravity": 9.8, "size": 0.3, "endSize": 0.1, "color": "#11223344",
                    "endColor": "#55667700", "sprite": "star", "order": 60, "loop": true },
      "sound":    { "clip": "pop", "volume": 0.5, "loop": true, "playOnStart": true },
      "text":     { "text": "00", "size": 0.7, "color": "#3a2a1aff", "outline": "#ffffff", "align": "right",
                    "order": 11 },
      "animator": { "clips": [ { "name": "mix", "frames": ["mix-1", "mix-2"], "fps": 6, "wrap": "once" },
                               { "name": "spin", "frames": ["mix-2"], "wrap": "pingPong" } ],
                    "default": "spin", "playOnStart": true },
      "button":   { "object": "Menu", "behaviour": "Mixer", "op": "Go", "arg": 2 },
      "pathTween":{ "enabled": false },
      "behaviours": [ { "type": "Mixer", "enabled": false,
                        "fields": { "speed": 2, "target": "hand", "items": ["bowl", "hand"] } } ],
      "children": [ { "name": "hand", "pos": [0.5, 0, 1] } ]
    },
    { "name": "plain", "sprite": { "sprite": "bg" } }
  ],
  "groups": {
    "3": [ { "target": "hand", "property": "position", "to": [1, 2], "duration": 1.5, "delay": 0.25,
             "ease": "OutBack", "loops": -1, "loopType": "yoyo",
             "onComplete": { "object": "Controller", "behaviour": "Mixer", "op": "Play" } },
           { "target": "bowl", "property": "yScale", "to": 0.5 } ]
  }
})";

// Walks the whole result of the full scene. A number missing from a vector, a clip or a tween is
// checked against its default here, so a changed default shows up in this test first.
TEST_F(SceneLoaderTest, ValidSceneBuildsConfiguredPrototypes) {
  const SceneData s = parse(kFullScene);
  EXPECT_EQ(s.name, "Scene1");
  EXPECT_EQ(s.file, "assets/scenes/Scene1.json");
  // ASSERT rather than EXPECT, because the lines below index the list and would read past its end
  // if an object were missing.
  ASSERT_EQ(s.objects.size(), 2u);
  const ObjectSpec& bowl = s.objects[0];
  EXPECT_EQ(bowl.name, "bowl");
  EXPECT_EQ(bowl.tag, "Target");
  EXPECT_FALSE(bowl.active);
  EXPECT_TRUE(bowl.keepAlive);
  // Two-number vectors: z is 0 for positions and rotations, 1 for scales.
  EXPECT_EQ(bowl.pos, Vec3(0, -1, 0));
  EXPECT_EQ(bowl.rot, Vec3(0, 0, 30));
  EXPECT_EQ(bowl.scale, Vec3(2, 3, 1));

  // Attached in this order, so an animator finds its renderer.
  std::vector<std::string> kinds;
  // The kind names are collected in attachment order, and the match below is exact. A component
  // added, dropped or moved by the loader fails here even if its own values are right.
  for (auto& c : bowl.components) kinds.push_back(c->kindName());
  EXPECT_THAT(kinds, ::testing::ElementsAre("sprite renderer", "touch area", "physics body",
                                            "particle effect", "sound source", "text mesh", "sprite animator",
                                            "button", "path-tween component", "Mixer"));

  auto* r = component<SpriteRenderer>(bowl);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sprite(), "bowl");
  EXPECT_EQ(r->order(), 2);
  EXPECT_FALSE(r->visible());
  EXPECT_EQ(r->size(), Vec3(4, 2.5f, 0));  // the given size wins over the sprite's 3 x 2
  EXPECT_EQ(r->pivot(), Vec3(0.5f, 0, 0));
  // Six digits get full opacity: "#ff8000" becomes 0xff8000ff, with alpha in the lowest byte.
  EXPECT_EQ(r->color(), 0xff8000ffu);

  auto* c = component<BoxCollider>(bowl);
  EXPECT_EQ(c->size(), Vec3(3, 2, 0));
  EXPECT_EQ(c->center(), Vec3(0, 0.5f, 0));
  EXPECT_FALSE(c->enabled());
  EXPECT_TRUE(c->isTrigger());

  auto* b = component<PhysicsBody>(bowl);
  EXPECT_EQ(b->type, BodyType::Kinematic);
  EXPECT_FLOAT_EQ(b->gravityScale, 0.5f);
  EXPECT_FLOAT_EQ(b->linearDamping, 0.1f);
  EXPECT_FALSE(b->fixedRotation);
  // The file's "velocity" key lands in `initialVelocity`, the speed the body starts with once it
  // is simulated.
  EXPECT_EQ(b->initialVelocity, Vec3(1, -2, 0));

  const ParticleSettings& p = component<ParticleEffect>(bowl)->settings;
  EXPECT_EQ(p.burst, 12);
  EXPECT_FLOAT_EQ(p.rate, 4);
  EXPECT_FLOAT_EQ(p.duration, 1.5f);
  EXPECT_FLOAT_EQ(p.lifetime, 0.6f);
  EXPECT_FLOAT_EQ(p.speed, 2);
  EXPECT_FLOAT_EQ(p.spread, 90);
  EXPECT_FLOAT_EQ(p.direction, 45);
  EXPECT_FLOAT_EQ(p.gravity, 9.8f);
  EXPECT_FLOAT_EQ(p.size, 0.3f);
  EXPECT_FLOAT_EQ(p.endSize, 0.1f);
  // Eight digits are taken in written order as red, green, blue and alpha, so "#11223344" is
  // 0x11223344.
  EXPECT_EQ(p.color, 0x11223344u);
  EXPECT_EQ(p.endColor, 0x55667700u);
  EXPECT_EQ(p.sprite, "star");
  EXPECT_EQ(p.order, 60);
  EXPECT_TRUE(p.loop);

  auto* snd = component<SoundSource>(bowl);
  EXPECT_EQ(snd->clip(), "pop");
  EXPECT_DOUBLE_EQ(snd->clipLength(), 0.4);  // read from the catalogue before any engine exists
  EXPECT_FLOAT_EQ(snd->volume, 0.5f);
  EXPECT_TRUE(snd->loop);
  EXPECT_TRUE(snd->playOnStart);

  auto* t = component<TextMesh>(bowl);
  EXPECT_EQ(t->text(), "00");
  EXPECT_FLOAT_EQ(t->size, 0.7f);
  EXPECT_EQ(t->color, 0x3a2a1affu);
  EXPECT_EQ(t->outline, 0xffffffffu);
  EXPECT_EQ(t->align, TextAlign::Right);
  EXPECT_EQ(t->order, 11);

  auto* a = component<SpriteAnimator>(bowl);
  // The clips keep the order of the file, and the index checks below depend on it.
  ASSERT_EQ(a->clips.size(), 2u);
  EXPECT_EQ(a->clips[0].name, "mix");
  EXPECT_THAT(a->clips[0].frames, ::testing::ElementsAre("mix-1", "mix-2"));
  EXPECT_FLOAT_EQ(a->clips[0].fps, 6);
  EXPECT_EQ(a->clips[0].wrap, WrapMode::Once);
  EXPECT_EQ(a->clips[1].wrap, WrapMode::PingPong);
  EXPECT_FLOAT_EQ(a->clips[1].fps, 10);  // the default
  // The default is the second clip, so a loader that simply took the first one would fail here.
  EXPECT_EQ(a->defaultClip, "spin");
  EXPECT_TRUE(a->playOnStart);

  const OperationCall& tap = component<ToolkitButton>(bowl)->onTap;
  EXPECT_EQ(tap.object, "Menu");
  EXPECT_EQ(tap.behaviour, "Mixer");
  EXPECT_EQ(tap.op, "Go");
  // Whether an argument was given is stored apart from its value, so a call without one can be
  // told from a call with 0. The onComplete check further down covers the case without.
  EXPECT_TRUE(tap.hasArg);
  EXPECT_EQ(tap.arg, 2);

  EXPECT_FALSE(component<PathTween>(bowl)->enabled());

  auto* m = component<Mixer>(bowl);
  EXPECT_EQ(m->typeName(), "Mixer");
  // "enabled" sits beside "fields" in the document and acts on the component itself. It is not one
  // of the registered fields.
  EXPECT_FALSE(m->enabled());
  EXPECT_FLOAT_EQ(m->speed, 2);
  EXPECT_EQ(m->label, "mixer");  // not in the file: the type's default
  EXPECT_EQ(m->target.name, "hand");
  ASSERT_EQ(m->items.size(), 2u);
  EXPECT_EQ(m->items[1].name, "hand");

  ASSERT_EQ(bowl.children.size(), 1u);
  EXPECT_EQ(bowl.children[0].name, "hand");
  // With three numbers given, z is taken from the file: [0.5, 0, 1] gives z = 1 where two numbers
  // would give 0.
  EXPECT_EQ(bowl.children[0].pos, Vec3(0.5f, 0, 1));
  EXPECT_TRUE(bowl.children[0].components.empty());

  // Without a size the renderer takes the sprite's own.
  EXPECT_EQ(component<SpriteRenderer>(s.objects[1])->size(), Vec3(5.4f, 9.6f, 0));

  ASSERT_EQ(s.groups.size(), 1u);
  // Groups are keyed by the text of their id, so this is "3" and not a number. `at` throws if the
  // group is missing, which ends the test here.
  const auto& g = s.groups.at("3");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].target, "hand");
  EXPECT_EQ(g[0].prop, TweenProp::Position);
  EXPECT_EQ(g[0].to, Vec3(1, 2, 0));
  EXPECT_FLOAT_EQ(g[0].duration, 1.5f);
  EXPECT_FLOAT_EQ(g[0].delay, 0.25f);
  EXPECT_EQ(g[0].ease, Ease::OutBack);
  // -1 stands for endless repetition. Counts from 1 up are also accepted, while 0 is refused.
  EXPECT_EQ(g[0].loops, -1);
  EXPECT_EQ(g[0].loopType, LoopType::Yoyo);
  EXPECT_TRUE(g[0].hasOnComplete);
  EXPECT_EQ(g[0].onComplete.object, "Controller");
  EXPECT_EQ(g[0].onComplete.op, "Play");
  EXPECT_FALSE(g[0].onComplete.hasArg);
  // Defaults of a bare entry.
  EXPECT_EQ(g[1].prop, TweenProp::YScale);
  // A property with a single number keeps it in x whichever axis it drives: yScale 0.5 is stored
  // as (0.5, 0, 0), not (0, 0.5, 0).
  EXPECT_EQ(g[1].to, Vec3(0.5f, 0, 0));
  EXPECT_FLOAT_EQ(g[1].duration, 1);
  EXPECT_FLOAT_EQ(g[1].delay, 0);
  EXPECT_EQ(g[1].ease, Ease::OutQuad);
  EXPECT_EQ(g[1].loops, 1);
  EXPECT_EQ(g[1].loopType, LoopType::Restart);
  EXPECT_FALSE(g[1].hasOnComplete);
}

// A loaded spec acts as a prototype, and its components are cloned. The clone has to carry the
// type name, enabled flag and field values, and it must share no state with the prototype, or a
// change made to one copy would show in the next.
TEST_F(SceneLoaderTest, ClonedPrototypesKeepTheirConfigurationAndStayIndependent) {
  const SceneData s = parse(kFullScene);
  const ObjectSpec& bowl = s.objects[0];
  // `clone` returns a base pointer, so the cast gives null if the copy is not a Mixer. The
  // assertion after it stops the test before a null is used.
  auto copy = std::dynamic_pointer_cast<Mixer>(component<Mixer>(bowl)->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->typeName(), "Mixer");
  EXPECT_FALSE(copy->enabled());
  EXPECT_FLOAT_EQ(copy->speed, 2);
  EXPECT_EQ(copy->target.name, "hand");
  // Writing 7 to the copy must leave the prototype at the 2 read from the file.
  copy->speed = 7;
  EXPECT_FLOAT_EQ(component<Mixer>(bowl)->speed, 2);

  auto sprite = std::dynamic_pointer_cast<SpriteRenderer>(component<SpriteRenderer>(s.objects[1])->clone());
  EXPECT_EQ(sprite->sprite(), "bg");
  // This size came from the catalogue and not from the document, so it has to travel with the
  // clone.
  EXPECT_EQ(sprite->size(), Vec3(5.4f, 9.6f, 0));
  auto sound = std::dynamic_pointer_cast<SoundSource>(component<SoundSource>(bowl)->clone());
  EXPECT_DOUBLE_EQ(sound->clipLength(), 0.4);
}

// References can be settled only once all names are known: "later" is the third object and "kid"
// is a child inside it, yet the first object uses both. A loader that checked names while reading
// top to bottom would refuse this file. The name "E" appears twice and a reference to it is still
// accepted.
TEST_F(SceneLoaderTest, NamesMayRepeatAndBeReferencedBeforeTheyAppear) {
  const SceneData s = parse(R"({
    "objects": [
      { "name": "E",
        "behaviours": [ { "type": "Mixer", "fields": { "target": "later", "items": ["E", "kid"] } } ] },
      { "name": "E" },
      { "name": "later", "children": [ { "name": "kid" } ] }
    ],
    "groups": { "50": [ { "target": "kid", "property": "x", "to": 1 } ] }
  })");
  EXPECT_EQ(s.objects.size(), 3u);
  EXPECT_EQ(s.groups.at("50")[0].target, "kid");
}

// Both top-level keys are optional. An unknown key is an error all the same, as the broken
// documents below show.
TEST_F(SceneLoaderTest, AnEmptyDocumentIsAnEmptyScene) {
  const SceneData s = parse("{}");
  EXPECT_TRUE(s.objects.empty());
  EXPECT_TRUE(s.groups.empty());
}

struct Broken {
  const char* what;
  const char* doc;
  const char* message;  // the start of the message; a hint may follow
};

// Wraps one object in a document.
std::string one(const std::string& object) { return R"({"objects": [)" + object + "]}"; }
// Wraps the keys of one tween entry, after its target "a", in a document with object "a".
std::string entry(const std::string& keys) {
  // The entry is the first of group "3", so errors in its keys start with /groups/3/0. Object "a"
  // is included because a target that names no object would be an error of its own and could hide
  // the one being tested.
  return R"({"objects": [{"name": "a"}], "groups": {"3": [{"target": "a", )" + keys + "}]}}";
}

// Pairs a broken document with the start of the message it must give: file, then place, then what
// was expected. The place is a line and column while the text is not yet JSON, and a path such as
// /objects/0/name afterwards.
TEST_F(SceneLoaderTest, BrokenDocumentsNameFilePathAndExpectation) {
  const std::string F = "assets/scenes/Scene1.json: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      // JSON itself: the line and column of the fault.
      {"{\n  \"objects\": [\n    { \"name\": \"a\",, }\n  ]\n}",
       "line 3, column 19: invalid JSON: syntax error"},
      {"{\"objects\": [", "line 1, column 14: invalid JSON: syntax error"},
      {"[]", "/: expected an object, got []"},
      // A repeated key would silently drop the first value.
      {one(R"({"name": "a", "name": "b"})"), "/objects/0/name: the key \"name\" appears twice"},
      {one(R"({"name": "a", "pos": [1, 2]}, {"name": "b", "pos": [0, 0], "scale": [1, 1], "pos": [1, 1]})"),
       "/objects/1/pos: the key \"pos\" appears twice"},
      {R"({"groups": {"3": [{"target": "a"}], "50": [], "3": []}})",
       "/groups/3: the key \"3\" appears twice"},
      // Unknown keys at every level: a typo never defaults.
      {R"({"object": []})", "/object: unknown key \"object\" (did you mean \"objects\"?)"},
      {one(R"({"name": "a", "sprit": {}})"),
       "/objects/0/sprit: unknown key \"sprit\" (did you mean \"sprite\"?)"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "oder": 1}})"),
       "/objects/0/sprite/oder: unknown key \"oder\""},
      {one(R"({"name": "a", "collider": {"sizes": [1, 1]}})"),
       "/objects/0/collider/sizes: unknown key \"sizes\""},
      {one(R"({"name": "a", "children": [{"name": "b", "tga": "x"}]})"),
       "/objects/0/children/0/tga: unknown key \"tga\" (did you mean \"tag\"?)"},
      // Types and shapes.
      {R"({"objects": {}})", "/objects: expected a list of objects, got {}"},
      {one(R"({"tag": "x"})"), "/objects/0: missing key \"name\""},
      {one(R"({"name": 3})"), "/objects/0/name: expected a string, got 3"},
      {one(R"({"name": ""})"), "/objects/0/name: expected a non-empty object name"},
      {one(R"({"name": "a", "active": "yes"})"), "/objects/0/active: expected true or false, got \"yes\""},
      {one(R"({"name": "a", "pos": [1]})"),
       "/objects/0/pos: expected [x, y] or [x, y, z] of numbers, got [1]"},
      {one(R"({"name": "a", "scale": [1, "2"]})"),
       "/objects/0/scale: expected [x, y] or [x, y, z] of numbers"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "order": 1.5}})"),
       "/objects/0/sprite/order: expected an integer, got 1.5"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "color": "#fff"}})"),
       "/objects/0/sprite/color: expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"#fff\""},
      {one(R"({"name": "a", "text": {"color": "#12345g"}})"), "/objects/0/text/color: expected a colour"},
      {one(R"({"name": "a", "text": {"align": "middle"}})"),
       "/objects/0/text/align: unknown alignment \"middle\" (left, center, right)"},
      // Assets.
      {one(R"({"name": "a", "sprite": {"sprite": "bowl2"}})"),
       "/objects/0/sprite/sprite: unknown sprite \"bowl2\" (no assets/sprites/bowl2.svg or .png)"},
      {one(R"({"name": "a", "sprite": {"order": 1}})"), "/objects/0/sprite: missing key \"sprite\""},
      {one(R"({"name": "a", "children": [{"name": "b", "sprite": {"sprite": "nope"}}]})"),
       "/objects/0/children/0/sprite/sprite: unknown sprite \"nope\""},
      {one(R"({"name": "a", "sound": {"clip": "bang"}})"),
       "/objects/0/sound/clip: unknown clip \"bang\" (no assets/sounds/bang.wav)"},
      {one(R"({"name": "a", "sound": {"clip": "pop", "volume": 2}})"),
       "/objects/0/sound/volume: expected a volume from 0 to 1, got 2"},
      {one(R"({"name": "a", "particles": {"sprite": "spark"}})"),
       "/objects/0/particles/sprite: unknown sprite \"spark\""},
      {one(R"({"name": "a", "particles": {"lifetime": -1}})"),
       "/objects/0/particles/lifetime: expected a number of seconds from 0 to 86400, got -1"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl"},
               "animator": {"clips": [{"name": "m", "frames": ["mix-1", "mix-3"]}]}})"),
       "/objects/0/animator/clips/0/frames/1: unknown sprite \"mix-3\""},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl"},
               "animator": {"clips": [{"name": "m", "frames": ["mix-1"], "wrap": "bounce"}]}})"),
       "/objects/0/animator/clips/0/wrap: unknown wrap mode \"bounce\" (once, loop, pingPong)"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl"},
               "animator": {"clips": [{"name": "m", "frames": ["mix-1"]}], "default": "mx"}})"),
       "/objects/0/animator/default: no clip named \"mx\""},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl"},
               "animator": {"clips": [{"name": "m", "frames": []}]}})"),
       "/objects/0/animator/clips/0/frames: expected a list of sprite names, got []"},
      {one(R"({"name": "a", "animator": {}})"),
       "/objects/0/animator: an animator needs a \"sprite\" on the same object"},
      {one(R"({"name": "a", "collider": {}, "body": {"type": "floaty"}})"),
       "/objects/0/body/type: unknown body type \"floaty\" (static, kinematic, dynamic)"},
      {one(R"({"name": "a", "body": {}})"),
       "/objects/0/body: a body needs a \"collider\" on the same object"},
      // Buttons: the behaviour type and the operation must exist, "arg" needs one that takes a number.
      {one(R"({"name": "a", "button": {"object": "M", "behaviour": "Mixer", "op": "Play"}})"),
       "/objects/0/button: a button needs a \"collider\" on the same object"},
      {one(R"({"name": "a", "collider": {}, "button": {"object": "M", "behaviour": "Mixr", "op": "Play"}})"),
       "/objects/0/button/behaviour: unknown behaviour type \"Mixr\" (did you mean \"Mixer\"?)"},
      {one(R"({"name": "a", "collider": {}, "button": {"object": "M", "behaviour": "Mixer", "op": "Stop"}})"),
       "/objects/0/button/op: behaviour \"Mixer\" has no operation \"Stop\""},
      {one(R"({"name": "a", "collider": {},
               "button": {"object": "M", "behaviour": "Mixer", "op": "Play", "arg": 1}})"),
       "/objects/0/button/arg: operation \"Play\" of \"Mixer\" takes no number"},
      {one(R"({"name": "a", "collider": {}, "button": {"object": "M", "behaviour": "Mixer", "op": "Go"}})"),
       "/objects/0/button/op: operation \"Go\" of \"Mixer\" needs a number (\"arg\")"},
      {one(R"({"name": "a", "collider": {}, "button": {"behaviour": "Mixer", "op": "Go", "arg": 1}})"),
       "/objects/0/button: missing key \"object\""},
      // Behaviours and their fields.
      {one(R"({"name": "a", "behaviours": [{"type": "Drag"}]})"),
       "/objects/0/behaviours/0/type: unknown behaviour type \"Drag\""},
      {one(R"({"name": "a", "behaviours": [{"fields": {}}]})"),
       "/objects/0/behaviours/0: missing key \"type\""},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer"}, {"type": "Mixer", "fields": {"sped": 2}}]})"),
       "/objects/0/behaviours/1/fields/sped: unknown field \"sped\" of behaviour \"Mixer\" (did you mean "
       "\"speed\"?)"},
      {one(R"({"name": "a",
               "behaviours": [{"type": "Mixer"}, {"type": "Mixer", "fields": {"speed": "fast"}}]})"),
       "/objects/0/behaviours/1/fields/speed: expected a number, got \"fast\""},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {"target": "Ghost"}}]})"),
       "/objects/0/behaviours/0/fields/target: no object named \"Ghost\" in this file"},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {"items": ["a", "Ghost"]}}]})"),
       "/objects/0/behaviours/0/fields/items/1: no object named \"Ghost\" in this file"},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {"items": "a"}}]})"),
       "/objects/0/behaviours/0/fields/items: expected a list of object names, got \"a\""},
      // Preset tween groups.
      {R"({"groups": {"": []}})", "/groups/: empty tween group id"},
      {R"({"groups": {"3": {}}})", "/groups/3: expected a list of tweens, got {}"},
      {entry(R"("property": "pos", "to": [1, 1])"),
       "/groups/3/0/property: unknown property \"pos\" (position, localPosition, x, y, localY, rotation, "
       "scale, "
       "xScale, yScale)"},
      {entry(R"("to": [1, 1])"), "/groups/3/0: missing key \"property\""},
      {entry(R"("property": "x", "to": [1, 1])"), "/groups/3/0/to: expected a number, got [1,1]"},
      {entry(R"("property": "scale", "to": 2)"),
       "/groups/3/0/to: expected [x, y] or [x, y, z] of numbers, got 2"},
      {entry(R"("property": "x", "to": 1, "ease": "OutWobble")"),
       "/groups/3/0/ease: unknown ease \"OutWobble\""},
      {entry(R"("property": "x", "to": 1, "loopType": "bounce")"),
       "/groups/3/0/loopType: unknown loop type \"bounce\" (restart, yoyo, incremental)"},
      {entry(R"("property": "x", "to": 1, "loops": 0)"),
       "/groups/3/0/loops: expected a loop count of 1 or more, or -1 for endless, got 0"},
      {entry(R"("property": "x", "to": 1, "duration": -1)"),
       "/groups/3/0/duration: expected a number of seconds from 0 to 86400, got -1"},
      {R"({"objects": [{"name": "a"}], "groups": {"3": [{"target": "flour", "property": "x", "to": 1}]}})",
       "/groups/3/0/target: no object named \"flour\" in this file"},
      {entry(R"("property": "x", "to": 1,
            "onComplete": {"object": "C", "behaviour": "Mixer", "op": "dc", "arg": 1})"),
       "/groups/3/0/onComplete/op: behaviour \"Mixer\" has no operation \"dc\" that takes a number"},
      {entry(R"("property": "x", "to": 1,
            "onComplete": {"object": "C", "behaviour": "Mixer", "op": "Play", "when": 1})"),
       "/groups/3/0/onComplete/when: unknown key \"when\""},
  };
  for (auto& [doc, message] : cases) {
    SCOPED_TRACE(doc);
    const std::string what = errorOf(doc);
    // Only the start is compared, because a hint may follow, such as the list of names that would
    // have been valid.
    EXPECT_THAT(what, ::testing::StartsWith(F + message));
    // The message has to stay on one line even when the JSON library's own text is part of it.
    EXPECT_EQ(what.find('\n'), std::string::npos) << "one line";
  }
}

// Checks that an error thrown inside a type's own field reader comes out as a DataError with file
// and path, whatever exception type the reader used.
TEST_F(SceneLoaderTest, FieldReaderErrorsOfAnyKindGetThePlace) {
  // A structured field with its own reader that trips over the data the library way.
  struct Seq : BehaviourOf<Seq> {
    // Stays 0 unless the reader runs to its end, so the 4 expected below proves that the value
    // went through it.
    int n = 0;
  };
  // `at("count")` throws the library's own exception when the key is missing and knows nothing of
  // files or paths. The loader has to catch it and put the place in front, otherwise `errorOf`
  // would not catch it at all.
  registry.add<Seq>("Seq").custom("steps",
                                  [](Seq& s, const nlohmann::json& j) { s.n = j.at("count").get<int>(); });
  // The expected text stops after the path, since what follows is the library's wording and may
  // change with it.
  EXPECT_THAT(
      errorOf(one(R"({"name": "a", "behaviours": [{"type": "Seq", "fields": {"steps": {"cnt": 1}}}]})")),
      ::testing::StartsWith("assets/scenes/Scene1.json: /objects/0/behaviours/0/fields/steps: "));
  // The same reader with the right key: the lambda gets the raw JSON below "steps" and reads 4
  // from it.
  const SceneData ok =
      parse(one(R"({"name": "a", "behaviours": [{"type": "Seq", "fields": {"steps": {"count": 4}}}]})"));
  EXPECT_EQ(component<Seq>(ok.objects[0])->n, 4);
}

// A default written in C++ can name an object too, and it is checked like a name from the file.
// There is no key in the document to point at, so the path stops at the behaviour and the message
// names the type instead.
TEST_F(SceneLoaderTest, AFieldDefaultNamingAnAbsentObjectIsReportedAtItsBehaviour) {
  struct Pourer : BehaviourOf<Pourer> {
    // The name is set before anything is loaded, so each Pourer needs an object "bowl" in its file
    // unless the document sets "into".
    ObjectField into{"bowl", {}};
  };
  registry.add<Pourer>("Pourer").field("into", &Pourer::into);
  EXPECT_EQ(errorOf(one(R"({"name": "jug", "behaviours": [{"type": "Pourer"}]})")),
            "assets/scenes/Scene1.json: /objects/0/behaviours/0: no object named \"bowl\" in this file (a "
            "field's default in \"Pourer\")");
  // The same jug loads once "bowl" exists, even though it comes after the jug in the list.
  EXPECT_NO_THROW(
      parse(R"({"objects": [{"name": "jug", "behaviours": [{"type": "Pourer"}]}, {"name": "bowl"}]})"));
}

// Paths follow JSON Pointer, where a slash inside a key is written ~1. Unescaped, "a/b" would give
// /groups/a/b/0, which reads as a key "b" inside a group "a".
TEST_F(SceneLoaderTest, KeysWithSlashesStayUnambiguousInThePath) {
  EXPECT_THAT(
      errorOf(R"({"groups": {"a/b": [{"target": "x", "property": "x", "to": 1}]}})"),
      ::testing::StartsWith("assets/scenes/Scene1.json: /groups/a~1b/0/target: no object named \"x\""));
}

// --- numbers, nesting and sizes a file may not exceed ------------------------------------------

// Each range in turn: its number as the file holds it is refused before anything converts it
// (a double beyond a float, or an int, is undefined to convert; huge positions and sizes reach
// Box2D's assertions, huge rates and frame rates hang or overflow a frame).
TEST_F(SceneLoaderTest, NumbersOutsideTheirRangeAreRefusedWithTheRange) {
  const std::string F = "assets/scenes/Scene1.json: ";
  // An animator is refused without a sprite on the same object, so each clip case carries one to
  // get as far as the frame rate. The trailing comma lets the animator key follow directly.
  const std::string sprite = R"("sprite": {"sprite": "bowl"}, )";
  // The rate is pasted in as raw text, so "1e10" reaches the parser as the number a file would
  // hold and not as a C++ value that was already converted.
  auto clip = [&](const std::string& fps) {
    return one(R"({"name": "a", )" + sprite + R"("animator": {"clips": [{"name": "m", "frames": ["mix-1"], "fps": )" +
               fps + "}]}}");
  };
  // Some values lie just outside a limit, such as -1000.5 or 86401. Others, such as 1e39, do not
  // fit a float, whose largest value is about 3.4e38. The "got" text is the parsed number printed
  // again, so 1e6 comes back as 1000000.0 and 1e39 as 1e+39.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {one(R"({"name": "a", "pos": [1e39, 0]})"), "/objects/0/pos/0: expected a position from -1000 to 1000, got 1e+39"},
      {one(R"({"name": "a", "pos": [0, -1000.5, 0]})"),
       "/objects/0/pos/1: expected a position from -1000 to 1000, got -1000.5"},
      {one(R"({"name": "a", "pos": [0, 0, 18446744073709551615]})"),
       "/objects/0/pos/2: expected a position from -1000 to 1000, got 18446744073709551615"},
      {one(R"({"name": "a", "rot": [0, 0, 1e6]})"),
       "/objects/0/rot/2: expected an angle in degrees from -36000 to 36000, got 1000000.0"},
      {one(R"({"name": "a", "scale": [1, 1e39]})"), "/objects/0/scale/1: expected a scale from -1000 to 1000, got 1e+39"},
      {one(R"({"name": "a", "children": [{"name": "b", "scale": [-2000, 1]}]})"),
       "/objects/0/children/0/scale/0: expected a scale from -1000 to 1000, got -2000"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "size": [1e39, 1]}})"),
       "/objects/0/sprite/size/0: expected a size from 0 to 1000, got 1e+39"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "size": [1, -1]}})"),
       "/objects/0/sprite/size/1: expected a size from 0 to 1000, got -1"},
      {one(R"({"name": "a", "sprite": {"sprite": "bowl", "pivot": [0.5, 11]}})"),
       "/objects/0/sprite/pivot/1: expected a pivot from -10 to 10, got 11"},
      {one(R"({"name": "a", "collider": {"size": [1, 1e39]}})"),
       "/objects/0/collider/size/1: expected a size from 0 to 1000, got 1e+39"},
      {one(R"({"name": "a", "collider": {"center": [-1e39, 0]}})"),
       "/objects/0/collider/center/0: expected an offset from -1000 to 1000, got -1e+39"},
      {one(R"({"name": "a", "collider": {}, "body": {"velocity": [1e39, 0]}})"),
       "/objects/0/body/velocity/0: expected a velocity from -1000 to 1000, got 1e+39"},
      {one(R"({"name": "a", "collider": {}, "body": {"gravityScale": 1e39}})"),
       "/objects/0/body/gravityScale: expected a gravity scale from -1000 to 1000, got 1e+39"},
      {one(R"({"name": "a", "collider": {}, "body": {"linearDamping": -0.5}})"),
       "/objects/0/body/linearDamping: expected a damping from 0 to 1000, got -0.5"},
      {one(R"({"name": "a", "particles": {"rate": 1e39}})"),
       "/objects/0/particles/rate: expected particles per second from 0 to 10000, got 1e+39"},
      {one(R"({"name": "a", "particles": {"burst": 1000000000}})"),
       "/objects/0/particles/burst: expected a particle count from 0 to 2000, got 1000000000"},
      {one(R"({"name": "a", "particles": {"burst": -1}})"),
       "/objects/0/particles/burst: expected a particle count from 0 to 2000, got -1"},
      {one(R"({"name": "a", "particles": {"duration": 86401}})"),
       "/objects/0/particles/duration: expected a number of seconds from 0 to 86400, got 86401"},
      {one(R"({"name": "a", "particles": {"lifetime": 1e39}})"),
       "/objects/0/particles/lifetime: expected a number of seconds from 0 to 86400, got 1e+39"},
      {one(R"({"name": "a", "particles": {"speed": 1e39}})"),
       "/objects/0/particles/speed: expected a speed from -1000 to 1000, got 1e+39"},
      {one(R"({"name": "a", "particles": {"spread": 720}})"),
       "/objects/0/particles/spread: expected a spread in degrees from -360 to 360, got 720"},
      {one(R"({"name": "a", "particles": {"direction": 1e39}})"),
       "/objects/0/particles/direction: expected an angle in degrees from -36000 to 36000, got 1e+39"},
      {one(R"({"name": "a", "particles": {"gravity": -1e39}})"),
       "/objects/0/particles/gravity: expected a gravity from -1000 to 1000, got -1e+39"},
      {one(R"({"name": "a", "particles": {"size": 1e39}})"),
       "/objects/0/particles/size: expected a size from 0 to 1000, got 1e+39"},
      {one(R"({"name": "a", "particles": {"endSize": -1}})"),
       "/objects/0/particles/endSize: expected a size from 0 to 1000, got -1"},
      {one(R"({"name": "a", "sound": {"clip": "pop", "volume": 1e39}})"),
       "/objects/0/sound/volume: expected a volume from 0 to 1, got 1e+39"},
      {one(R"({"name": "a", "text": {"size": 101}})"), "/objects/0/text/size: expected a text size from 0 to 100, got 101"},
      {one(R"({"name": "a", "text": {"size": 1e39}})"),
       "/objects/0/text/size: expected a text size from 0 to 100, got 1e+39"},
      {clip("1e10"),
       "/objects/0/animator/clips/0/fps: expected frames per second above 0 and at most 1000, got 10000000000.0"},
      {clip("0"), "/objects/0/animator/clips/0/fps: expected frames per second above 0 and at most 1000, got 0"},
      {clip("1000.5"),
       "/objects/0/animator/clips/0/fps: expected frames per second above 0 and at most 1000, got 1000.5"},
      {entry(R"("property": "x", "to": 1e39)"), "/groups/3/0/to: expected a position from -1000 to 1000, got 1e+39"},
      {entry(R"("property": "yScale", "to": -1001)"), "/groups/3/0/to: expected a scale from -1000 to 1000, got -1001"},
      {entry(R"("property": "position", "to": [0, 1e39])"),
       "/groups/3/0/to/1: expected a position from -1000 to 1000, got 1e+39"},
      {entry(R"("property": "rotation", "to": [0, 0, 1e9])"),
       "/groups/3/0/to/2: expected an angle in degrees from -36000 to 36000, got 1000000000.0"},
      {entry(R"("property": "scale", "to": [1e39, 1])"),
       "/groups/3/0/to/0: expected a scale from -1000 to 1000, got 1e+39"},
      {entry(R"("property": "x", "to": 1, "duration": 1e39)"),
       "/groups/3/0/duration: expected a number of seconds from 0 to 86400, got 1e+39"},
      {entry(R"("property": "x", "to": 1, "delay": 1e6)"),
       "/groups/3/0/delay: expected a number of seconds from 0 to 86400, got 1000000.0"},
      // A behaviour's own number fields have no range the loader knows, but must fit a float.
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {"speed": 1e39}}]})"),
       "/objects/0/behaviours/0/fields/speed: number out of range, got 1e+39"},
  };
  for (auto& [doc, message] : cases) {
    SCOPED_TRACE(doc);
    // Compared in full, unlike the broken documents above: the range and the number are the point
    // of the message, and nothing may follow them.
    EXPECT_EQ(errorOf(doc), F + message);
  }
}

// The counterpart of the test above: the limits themselves are allowed. A check written with <
// where <= is meant would pass there and fail here. The frame rate has an open lower end, so 0 is
// refused and just its upper end of 1000 appears here.
TEST_F(SceneLoaderTest, NumbersAtTheEndsOfTheirRangesLoad) {
  const SceneData s = parse(one(R"({"name": "a", "pos": [-1000, 1000, 0], "rot": [0, 0, 36000], "scale": [-1000, 1000],
      "sprite": {"sprite": "bowl", "size": [0, 1000], "pivot": [-10, 10]},
      "collider": {"size": [1000, 0], "center": [-1000, 1000]},
      "body": {"gravityScale": -1000, "linearDamping": 1000, "velocity": [1000, -1000]},
      "particles": {"burst": 2000, "rate": 10000, "duration": 86400, "lifetime": 0, "speed": -1000, "spread": -360,
                    "direction": -36000, "gravity": 1000, "size": 0, "endSize": 1000},
      "text": {"size": 100},
      "animator": {"clips": [{"name": "m", "frames": ["mix-1"], "fps": 1000}]}})"));
  const ObjectSpec& a = s.objects[0];
  EXPECT_EQ(a.pos, Vec3(-1000, 1000, 0));
  // The missing third scale is filled in as 1 even when the other two sit at their limits.
  EXPECT_EQ(a.scale, Vec3(-1000, 1000, 1));
  EXPECT_EQ(component<ParticleEffect>(a)->settings.burst, 2000);
  EXPECT_FLOAT_EQ(component<ParticleEffect>(a)->settings.rate, 10000);
  EXPECT_FLOAT_EQ(component<SpriteAnimator>(a)->clips[0].fps, 1000);
  EXPECT_FLOAT_EQ(component<TextMesh>(a)->size, 100);
}

// Nesting the readers would recurse through without end, numbers JSON cannot hold, and
// megabytes of text: each a one-line message with the file and the place, at once.
TEST_F(SceneLoaderTest, HostileDocumentsGiveAShortMessageWithThePlace) {
  // Messages are compared in full here, so the columns in the cases below are calculated from the
  // lengths of the pieces that make up each document.
  const std::string F = "assets/scenes/Scene1.json: ";
  auto repeat = [](const std::string& s, std::size_t n) {
    std::string out;
    // Reserving the final length first keeps the long documents from being copied again and again
    // as they grow.
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // 34 characters that open three levels: the document, its list and the object. Of the brackets
  // that follow, number 62 is therefore level 65, at column 34 + 62 = 96. A number inside the
  // first list starts at column 34 + 2 = 36.
  const std::string posAt = R"({"objects": [{"name": "a", "pos": )";
  // 27 characters that open two levels, an object and its list of children. After the 13
  // characters and two levels of the document's start, 31 copies reach level 64. The next brace is
  // level 65, at column 13 + 31 * 27 + 1 = 851.
  const std::string childAt = R"({"name": "a", "children": [)";
  const std::string big(3'000'000, 'A');
  // Names quoted in messages are cut after 48 characters. Whole values are cut after 40 characters
  // of their JSON text, so a quoted string shows its opening quote and 39 letters, and a list
  // holding it shows 38.
  const std::string cut = std::string(48, 'A') + "...";
  // A 1 with 400 zeros, 401 digits in all, while a double ends near 1.8e308. It shows that a
  // number written out in plain digits is refused like one with a large exponent, and that its
  // quotation is cut too.
  const std::string bigNumber = "1" + std::string(400, '0');
  struct Case {
    std::string doc, message;
  };
  // The same limits apply whether the text fails in the parser or later in the readers. The last
  // case is 13 characters and 3,000,000 letters long, so its missing quote is reported one past
  // the end, at column 3000014. In the accented case the cut counts characters: 48 of them are
  // kept, which is 96 bytes.
  const std::vector<Case> cases = {
      // 50,000 lists where a number belongs: the 65th nested list or object stops the parse.
      {posAt + repeat("[", 50'000) + repeat("]", 50'000) + "}]}",
       "line 1, column " + std::to_string(posAt.size() + 62) + ": lists and objects nested more than 64 deep"},
      // 10,000 objects each the child of the one before: the 32nd child object is the 65th level.
      {R"({"objects": [)" + repeat(childAt, 10'000) + repeat("]}", 10'000) + "]}",
       "line 1, column " + std::to_string(13 + 31 * childAt.size() + 1) +
           ": lists and objects nested more than 64 deep"},
      {"{\"objects\": [\n" + repeat("[", 70), "line 2, column 63: lists and objects nested more than 64 deep"},
      // 64 levels are read; the message quotes only the start of the value.
      {repeat("[", 64) + repeat("]", 64), "/: expected an object, got " + std::string(40, '[') + "..."},
      // Beyond a double: nlohmann says so without a place.
      {"{\"objects\": [{\"name\": \"a\",\n  \"pos\": [0, 1e99999]}]}",
       "line 2, column 14: invalid JSON: number out of range, got 1e99999"},
      {R"({"objects": [{"name": "a", "pos": [)" + bigNumber + ", 0]}]}",
       "line 1, column " + std::to_string(posAt.size() + 2) + ": invalid JSON: number out of range, got " +
           bigNumber.substr(0, 48) + "..."},
      // Megabytes of name: cut in the message, and no "did you mean" search through them.
      {one(R"({"name": "a", "behaviours": [{"type": ")" + big + R"("}]})"),
       "/objects/0/behaviours/0/type: unknown behaviour type \"" + cut + "\" (behaviour types: Mixer)"},
      {one(R"({"name": "a", ")" + big + R"(": 1})"),
       "/objects/0/" + cut + ": unknown key \"" + cut +
           "\" (known keys: name, tag, active, keepAlive, pos, rot, scale, sprite, collider, body, particles, sound, "
           "text, animator, button, pathTween, behaviours, children)"},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {")" + big + R"(": 1}}]})"),
       "/objects/0/behaviours/0/fields/" + cut + ": unknown field \"" + cut +
           "\" of behaviour \"Mixer\" (fields: items, label, speed, target)"},
      {one(R"({"name": "a", "sprite": {"sprite": ")" + big + R"("}})"),
       "/objects/0/sprite/sprite: unknown sprite \"" + cut + "\" (no assets/sprites/" + cut + ".svg or .png)"},
      {one(R"({"name": "a", "behaviours": [{"type": "Mixer", "fields": {"speed": ")" + big + R"("}}]})"),
       "/objects/0/behaviours/0/fields/speed: expected a number, got \"" + std::string(39, 'A') + "..."},
      {one(R"({"name": "a", "pos": [")" + big + R"(", 0]})"),
       "/objects/0/pos: expected [x, y] or [x, y, z] of numbers, got [\"" + std::string(38, 'A') + "..."},
      // Cut between characters, never inside one; control bytes escaped.
      {one(R"({"name": "a", "behaviours": [{"type": ")" + repeat("\xc3\xa9", 100) + R"("}]})"),
       "/objects/0/behaviours/0/type: unknown behaviour type \"" + repeat("\xc3\xa9", 48) +
           "...\" (behaviour types: Mixer)"},
      {one(R"({"name": "a", "sprite": {"sprite": "b\u000aowl"}})"),
       "/objects/0/sprite/sprite: unknown sprite \"b\\nowl\" (no assets/sprites/b\\nowl.svg or .png)"},
      // An unterminated string of megabytes: nlohmann quotes all it read.
      {R"({"objects": ")" + big,
       "line 1, column 3000014: invalid JSON: syntax error while parsing value - invalid string: missing closing "
       "quote; last read: '\"" + std::string(73, 'A') + "..."},
  };
  for (auto& c : cases) {
    // The trace prints the expected message and not the document, which can be megabytes long.
    SCOPED_TRACE(c.message);
    const std::string what = errorOf(c.doc);
    EXPECT_EQ(what, F + c.message);
    // Puts a ceiling on the expected texts as well: if a changed cut-off is copied into the cases,
    // this line still fails once a message grows long.
    EXPECT_LT(what.size(), 400u);
  }
}

// --- files and the catalogue ---------------------------------------------------------------

struct SceneDirTest : SceneLoaderTest {
  std::filesystem::path dir;
  SceneDirTest() {
    dir = std::filesystem::temp_directory_path() /
          ("snack_scenes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~SceneDirTest() override { std::filesystem::remove_all(dir); }
  void write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  /// What is wrong with the folder: its build order, else its first broken scene file.
  std::string loadError() {
    try {
      const auto problems = SceneCatalogue::loadDir(dir, loader).checkAll();
      if (!problems.empty()) return problems.front();
    } catch (const DataError& e) {
      return e.what();
    }
    return "(no error)";
  }
};

// The order comes from build.json and not from the file names, and it decides the index of each
// scene. A file that is not listed is left unread: Unlisted.json is not JSON at all, and the
// folder still loads.
TEST_F(SceneDirTest, LoadsEveryListedSceneInBuildOrder) {
  write("build.json", R"({"scenes": ["Menu", "Scene1", "Loading1"]})");
  write("Menu.json", one(R"({"name": "Play"})"));
  write("Scene1.json", one(R"({"name": "bowl", "sprite": {"sprite": "bowl"}})"));
  write("Loading1.json", "{}");
  write("Unlisted.json", "not even JSON");
  const SceneCatalogue cat = SceneCatalogue::loadDir(dir, loader);
  EXPECT_THAT(cat.order(), ::testing::ElementsAre("Menu", "Scene1", "Loading1"));
  EXPECT_EQ(cat.size(), 3);
  // The lookups treat a miss differently: `indexOf` gives -1, `find` gives null, and `nameAt`
  // throws MissingObject for an index on either side of the range.
  EXPECT_EQ(cat.indexOf("Scene1"), 1);
  EXPECT_EQ(cat.indexOf("scene1"), -1);  // names are compared exactly
  EXPECT_EQ(cat.indexOf("Unlisted"), -1);
  EXPECT_EQ(cat.nameAt(2), "Loading1");
  EXPECT_THROW(cat.nameAt(3), MissingObject);
  EXPECT_THROW(cat.nameAt(-1), MissingObject);
  ASSERT_NE(cat.find("Scene1"), nullptr);
  EXPECT_EQ(cat.find("Scene1")->name, "Scene1");
  // The scene remembers the path it was loaded from, folder included, and this is the text that
  // starts its error messages.
  EXPECT_EQ(cat.find("Scene1")->file, (dir / "Scene1.json").string());
  EXPECT_EQ(cat.find("Scene1")->objects[0].name, "bowl");
  EXPECT_EQ(cat.find("Nowhere"), nullptr);
}

// The steps build on each other in one folder: each write replaces build.json, while A.json stays
// from the second step on. Their order therefore matters, and the first check works only while the
// folder is still empty.
TEST_F(SceneDirTest, BrokenBuildListsAndSceneFilesNameTheirFile) {
  const std::string build = (dir / "build.json").string();
  EXPECT_EQ(loadError(), build + ": cannot open the file");

  write("build.json", R"({"scenes": ["A", "B"]})");
  write("A.json", "{}");
  // A.json exists, so the path points at the second entry. The message starts with the build list,
  // where the name stands, and then gives the file that was looked for.
  EXPECT_EQ(loadError(), build + ": /scenes/1: no scene file " + (dir / "B.json").string());

  write("build.json", R"({"scenes": ["A", "A"]})");
  EXPECT_EQ(loadError(), build + ": /scenes/1: scene \"A\" is listed twice");

  // An entry is a plain name and not a path, so it cannot lead out of the scene folder. It is
  // refused for its form, before any file is looked up.
  write("build.json", R"({"scenes": ["../A"]})");
  EXPECT_THAT(loadError(), ::testing::StartsWith(build + ": /scenes/0: expected a scene name"));

  write("build.json", R"({"scenes": []})");
  EXPECT_THAT(loadError(),
              ::testing::StartsWith(build + ": /scenes: expected a list of scene names, at least one"));

  write("build.json", R"({"scene": ["A"]})");
  EXPECT_THAT(loadError(), ::testing::StartsWith(build + ": /scene: unknown key \"scene\""));

  write("build.json", "{\"scenes\": [\"A\"\n");
  EXPECT_THAT(loadError(), ::testing::StartsWith(build + ": line 2, column 1: invalid JSON"));

  write("build.json", R"({"scenes": ["A"]})");
  // Once the list itself is right, a fault inside a scene is reported under that scene's file and
  // no longer under build.json.
  write("A.json", one(R"({"name": "a", "sprite": {"sprite": "bowl2"}})"));
  EXPECT_THAT(loadError(), ::testing::StartsWith((dir / "A.json").string() +
                                                 ": /objects/0/sprite/sprite: unknown sprite"));
}

// A scene can pull in further objects from files in the "parts" subfolder. They are appended after
// its own, with their children intact, and an error in them names the part file, so that it can be
// found when several scenes share the part.
TEST_F(SceneDirTest, APartsObjectsComeAfterTheScenesOwnAndItsProblemsNameThePartFile) {
  // `write` does not create folders, so this has to come before the first part is written.
  std::filesystem::create_directories(dir / "parts");
  write("build.json", R"({"scenes": ["A"]})");
  write("parts/overlay.json", R"({"objects": [ {"name": "panel", "children": [ {"name": "key"} ]} ]})");
  write("A.json", R"({"parts": ["overlay"], "objects": [ {"name": "bowl"} ]})");
  const SceneCatalogue cat = SceneCatalogue::loadDir(dir, loader);
  const SceneData& a = *cat.find("A");
  // One object from the scene and one from the part. The key "parts" comes first in the document,
  // yet the part's object is placed last.
  ASSERT_EQ(a.objects.size(), 2u);
  EXPECT_EQ(a.objects[0].name, "bowl");
  EXPECT_EQ(a.objects[1].name, "panel");
  EXPECT_EQ(a.objects[1].children.at(0).name, "key");

  const std::string scene = (dir / "A.json").string(), part = (dir / "parts" / "overlay.json").string();
  struct Case {
    // An empty `partText` means that overlay.json is left as the previous case wrote it.
    std::string sceneText, partText, error;
  };
  // The first four faults lie in the scene's own list, so their messages start with the scene
  // file. The last two lie inside the part and start with the part's path.
  const std::vector<Case> cases = {
      {R"({"parts": ["nothere"]})", "", scene + ": /parts/0: no part file " + (dir / "parts" / "nothere.json").string()},
      {R"({"parts": ["../A"]})", "", scene + ": /parts/0: expected a part name"},
      {R"({"parts": ["overlay", "overlay"]})", R"({"objects": []})", scene + ": /parts/1: part \"overlay\" is listed twice"},
      {R"({"parts": "overlay"})", "", scene + ": /parts: expected a list of part names"},
      // A part holds objects only: no groups, no parts of its own.
      {R"({"parts": ["overlay"]})", R"({"parts": ["overlay"]})", part + ": /parts: unknown key \"parts\""},
      {R"({"parts": ["overlay"]})", R"({"objects": [ {"name": "a", "sprite": {"sprite": "bowl2"}} ]})",
       part + ": /objects/0/sprite/sprite: unknown sprite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sceneText + " / " + c.partText);
    write("A.json", c.sceneText);
    // Both files persist across the loop. The cases that skip this write fail on the scene's list,
    // so the older content of the part does not change their result.
    if (!c.partText.empty()) write("parts/overlay.json", c.partText);
    EXPECT_THAT(loadError(), ::testing::StartsWith(c.error));
  }
}

TEST_F(SceneDirTest, ALongOrHostileSceneNameGetsTheBuildFileAndThePlace) {
  // Covers names that get past the form check but that the file system or the message cannot take
  // as they are.
  const std::string build = (dir / "build.json").string();
  // Longer than any file name the system takes: the lookup itself fails.
  write("build.json", R"({"scenes": ["A", ")" + std::string(300, 'S') + R"("]})");
  // Gives the first entry its file, so the error belongs to entry 1. With ".json" added, that name
  // has 305 characters, and the usual limit for a file name is 255. The end of the expected text
  // is the operating system's own wording.
  write("A.json", "{}");
  EXPECT_EQ(loadError(), build + ": /scenes/1: cannot read the scene file for \"" + std::string(48, 'S') +
                             "...\": File name too long");
  write("build.json", R"({"scenes": ["A\u000a"]})");
  EXPECT_EQ(loadError(), build + ": /scenes/0: no scene file " + (dir / "A\\n.json").string());
  // The number is too large for a double, so the parser stops before anything checks that a scene
  // name is a string. It starts at column 13, after the 12 characters that open the list.
  write("build.json", R"({"scenes": [1e99999]})");
  EXPECT_EQ(loadError(), build + ": line 1, column 13: invalid JSON: number out of range, got 1e99999");
}

// A sparse file of `size` bytes: nothing is written, so a file past the cap costs no disk.
void sized(const std::filesystem::path& file, std::uintmax_t size) {
  std::ofstream{file};
  std::filesystem::resize_file(file, size);
}

TEST_F(SceneDirTest, AFileOverTheSizeCapIsRefusedBeforeItIsRead) {
  std::filesystem::create_directories(dir / "parts");
  const std::string scene = (dir / "A.json").string(), part = (dir / "parts" / "big.json").string(),
                    build = (dir / "build.json").string();
  const std::string over = std::to_string(kMaxSceneFileBytes + 1) + " bytes";
  const std::string cap = "16777216 bytes (16 MiB)";
  write("build.json", R"({"scenes": ["A"]})");
  struct Case {
    std::string file;
    std::uintmax_t size;
    std::string error;
  };
  const Case cases[] = {
      // At the cap the file is read: its bytes (all zero) are what is wrong.
      {"A.json", kMaxSceneFileBytes, scene + ": line 1, column 1: invalid JSON"},
      {"A.json", kMaxSceneFileBytes + 1, scene + ": the file is " + over + "; a scene file may have at most " + cap},
      {"A.json", std::uintmax_t{300} << 20,
       scene + ": the file is 314572800 bytes; a scene file may have at most " + cap},
      {"parts/big.json", kMaxSceneFileBytes + 1, part + ": the file is " + over + "; a scene file may have at most " + cap},
      {"build.json", kMaxSceneFileBytes + 1, build + ": the file is " + over + "; the build order may have at most " + cap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " of " + std::to_string(c.size) + " bytes");
    write("build.json", R"({"scenes": ["A"]})");
    write("A.json", R"({"parts": ["big"]})");
    sized(dir / c.file, c.size);
    const std::string error = loadError();
    if (c.size == kMaxSceneFileBytes)
      EXPECT_THAT(error, ::testing::StartsWith(c.error));
    else
      EXPECT_EQ(error, c.error);
  }
}

TEST_F(SceneDirTest, ASceneFileIsReadWhenFirstNeededOnceAndCopiesShareIt) {
  write("build.json", R"({"scenes": ["A", "B", "C"]})");
  write("A.json", one(R"({"name": "a"})"));
  write("B.json", one(R"({"name": "b"})"));
  write("C.json", one(R"({"name": "c"})"));
  const SceneCatalogue cat = SceneCatalogue::loadDir(dir, loader);
  // Changed after the build order was read: what the files hold when first needed counts.
  write("B.json", one(R"({"name": "b", "sprite": {"sprite": "bowl2"}})"));
  write("C.json", one(R"({"name": "c2"})"));
  EXPECT_TRUE(cat.has("B"));
  ASSERT_NE(cat.find("A"), nullptr);
  EXPECT_EQ(cat.find("A")->objects[0].name, "a");
  const std::string broken = (dir / "B.json").string() + ": /objects/0/sprite/sprite: unknown sprite \"bowl2\"";
  try {
    cat.find("B");
    ADD_FAILURE() << "a broken scene file was not reported";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith(broken));
  }
  // Parsed once: neither mended nor removed files are read again, and a copy shares the
  // scenes already parsed and those parsed later.
  const SceneCatalogue copy = cat;
  write("B.json", one(R"({"name": "b"})"));
  std::filesystem::remove(dir / "A.json");
  EXPECT_EQ(copy.find("A"), cat.find("A"));
  EXPECT_THROW(copy.find("B"), DataError);
  EXPECT_EQ(copy.find("C")->objects[0].name, "c2");
  EXPECT_EQ(copy.find("C"), cat.find("C"));
  const auto problems = cat.checkAll();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], ::testing::StartsWith(broken));
}

TEST_F(SceneLoaderTest, LoadFileNamesTheSceneByItsFileStem) {
  // This line is what demands an exception. The try block below reads its text, and by itself
  // would pass if nothing were thrown.
  EXPECT_THROW(loader.loadFile("/nonexistent/Scene9.json"), DataError);
  try {
    loader.loadFile("/nonexistent/Scene9.json");
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/Scene9.json: cannot open the file");
  }
}

// Adding under a known name swaps the content but keeps the scene's position. Scene indices come
// from that order, so moving the scene to the end would shift the others.
TEST_F(SceneLoaderTest, AddingASceneAgainReplacesItInPlace) {
  SceneCatalogue cat;
  cat.add(parse("{}"));
  SceneData other;
  other.name = "Other";
  cat.add(other);
  // `parse` names each result "Scene1", so this has the same name as the empty scene added first
  // and can be told from it by its one object.
  SceneData again = parse(one(R"({"name": "x"})"));
  cat.add(again);
  EXPECT_THAT(cat.order(), ::testing::ElementsAre("Scene1", "Other"));
  EXPECT_EQ(cat.find("Scene1")->objects.size(), 1u);
}

// --- the game's own scenes -----------------------------------------------------------------

TEST(GameScenes, TheSceneFolderLoadsWithTheGameBehaviours) {
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  AssetCatalogue assets(SNACK_SOURCE_DIR "/assets");
  SceneLoader loader(registry, assets);
  SceneCatalogue cat;
  try {
    cat = SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader);
  } catch (const DataError& e) {
    FAIL() << e.what();
  }
  // The game opens on the loading screen, which routes to the main menu; every scene of the
  // catalogue is in the build, and so is every scene of the play.
  EXPECT_EQ(cat.nameAt(0), "Loading1");
  EXPECT_NE(cat.find(kPlayHome), nullptr);
  for (const PlayStep& step : kPlayOrder) EXPECT_NE(cat.find(step.scene), nullptr) << step.scene;
  EXPECT_EQ(cat.checkAll(), std::vector<std::string>{});
}

TEST(GameScenes, TheDemoFillsThePortraitViewAndItsBunBounces) {
  test::Headless h;
  // The demo is not in the game's build order; its file is read as it stands.
  std::ifstream file(SNACK_SOURCE_DIR "/assets/scenes/Demo.json");
  // Reads the whole file into one string. The extra parentheses around the first iterator keep the
  // compiler from taking the line for a function declaration.
  const std::string demo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  h.loadJson(demo, "Demo");
  Engine& e = h.engine();
  // The background covers the 9:16 reference view (half-height 5).
  const Box bg = h.get<SpriteRenderer>("Background").bounds();
  EXPECT_GE(bg.extents.y, 5.0f);
  // The view is 9:16, so a half-height of 5 goes with a half-width of 5 * 9 / 16 = 2.8125.
  EXPECT_GE(bg.extents.x, 5.0f * 9.0f / 16.0f);
  EXPECT_EQ(h.get<TextMesh>("Title").text(), "Snack Cart");
  // Sized by its SVG: 160 x 120 px.
  EXPECT_TRUE(test::near(h.get<SpriteRenderer>("Bun").size(), {1.6f, 1.2f, 0}));

  // Up in 0.5 s, down in 0.5 s, again and again: count the frames between the turns.
  const float restY = h.pos("Bun").y;
  // The rest height is taken before this call, since from here on the group may move the bun.
  e.startGroup("1");
  std::vector<float> ys;
  // The last index read below is at most 1 + 89 = 90, so 130 frames cover two full rises with room
  // to spare.
  for (int i = 0; i < 130; ++i) {
    h.frame();
    ys.push_back(h.pos("Bun").y);
  }
  // The index of the first frame that is visibly higher than the rest position. If the bun never
  // moves it equals 130, and the assertion that follows stops the test before the offsets index
  // past the end.
  const auto firstMove =
      std::find_if(ys.begin(), ys.end(), [&](float y) { return y > restY + 1e-4f; }) - ys.begin();
  ASSERT_LT(firstMove, 2);  // it moves in the frame after the start, whatever the frame it was started in
  // At 60 frames a second, half a second is 30 frames. The first moving frame already counts as
  // one of them, so the top is 29 frames later, the bottom 30 after that and the second top
  // another 30.
  const auto top = firstMove + 29, bottom = firstMove + 59, top2 = firstMove + 89;
  EXPECT_NEAR(ys[top], 1.15f, 1e-3f);
  EXPECT_NEAR(ys[bottom], restY, 1e-3f);
  EXPECT_NEAR(ys[top2], 1.15f, 1e-3f);
  // The turning point must also be the highest value of all 130 frames, so neither an overshoot
  // nor a higher second bounce passes.
  EXPECT_FLOAT_EQ(*std::max_element(ys.begin(), ys.end()), ys[top]);
  EXPECT_GE(*std::min_element(ys.begin(), ys.end()), restY - 1e-4f);  // never sinks into the cart
  EXPECT_TRUE(h.errors().empty());
}

// In range one by one, the values still multiply down a hierarchy: 20 levels of scale 1000
// make sizes and positions no float holds. The game runs and draws such a scene without
// undefined casts (the sanitizer build checks) and without Box2D's assertions.
TEST(GameScenes, ValuesAtTheEndsOfTheirRangesRunAndDrawDownADeepHierarchy) {
  // The innermost object has a component of most kinds, with values at or near their limits, so
  // the multiplied transforms reach drawing, physics, particles and text together.
  std::string leaf = R"({"name": "leaf", "pos": [1000, -1000], "scale": [1000, 1000],
      "sprite": {"sprite": "mixxing-1", "size": [1000, 1000]},
      "collider": {"size": [1000, 1000]}, "body": {"velocity": [1000, 1000]},
      "text": {"text": "big", "size": 100},
      "particles": {"burst": 2000, "rate": 10000, "loop": true, "size": 0, "endSize": 1000, "speed": 1000,
                    "sprite": "mixxing-2"},
      "animator": {"clips": [{"name": "m", "frames": ["mixxing-1", "mixxing-2"], "fps": 1000}],
                   "playOnStart": true}})";
  std::string tree = leaf;
  // Each pass makes the tree so far the child of a new parent, so n0 holds the leaf and n19 is the
  // outermost. The combined scale would be 1000^20 = 1e60 and passes the largest float at the 13th
  // parent. The document is 47 levels deep at its deepest, in the leaf's list of frames, and so
  // stays below the parser's limit of 64.
  for (int i = 0; i < 20; ++i)
    tree = R"({"name": "n)" + std::to_string(i) + R"(", "pos": [1000, 1000], "scale": [1000, -1000], "rot": [0, 0, 36000],
        "sprite": {"sprite": "mixxing-3"}, "text": {"text": "t", "size": 100}, "children": [)" + tree + "]}";
  test::Headless h;
  // The second object has no parents, so its size is 1000 * 1000 = 1e6: huge, but still an
  // ordinary float. This covers the drawing of large finite values beside the ones that overflow.
  h.loadJson(R"({"objects": [)" + tree + R"(, {"name": "big", "scale": [1000, 1000], "sprite": {"sprite": "mixxing-4",
      "size": [1000, 1000]}, "text": {"text": "huge", "size": 100},
      "particles": {"burst": 2000, "size": 1000, "endSize": 0, "sprite": "mixxing-5"}}]})");
  // 90 x 160 pixels keep the 9:16 shape of the game's view while the image stays small.
  OffscreenRenderer screen(h.assets(), Settings{}, 90, 160);
  for (int i = 0; i < 3; ++i) {
    h.frame();
    // Drawn after each frame, because the conversion of such values to pixels happens while
    // drawing and not while stepping.
    screen.draw(h.engine());
  }
  // Shows that the deepest object was loaded, started and is still being animated. The rest of the
  // test consists in getting here without a crash or an assertion.
  EXPECT_TRUE(h.engine().find("leaf").get<SpriteAnimator>().isPlaying());
}

// --- the game stops on a hostile scene folder ------------------------------------------------

/// Runs the real game, headless, on an assets folder whose build is one scene file: the
/// game's own sprites and sounds, and `scene` as Bad.json.
struct HostileFolder : ::testing::Test {
  test::ScratchDir scratch{"snack_hostile"};
  const std::filesystem::path& dir = scratch.path();
  HostileFolder() {
    std::filesystem::create_directories(dir / "assets" / "scenes");
    const std::filesystem::path src = std::filesystem::path(SNACK_SOURCE_DIR) / "assets";
    std::filesystem::create_directory_symlink(src / "sprites", dir / "assets" / "sprites");
    std::filesystem::create_directory_symlink(src / "sounds", dir / "assets" / "sounds");
    std::filesystem::create_directory_symlink(src / "texts", dir / "assets" / "texts");
    scratch.write("assets/scenes/build.json", R"({"scenes": ["Bad"]})");
  }

  using Outcome = test::GameRun;
  // Replaces Bad.json and runs the game on this folder, returning its exit status and what it
  // wrote to each output stream. The limit of one second ends the run even if the scene should
  // load, so such a failure does not hang the tests.
  Outcome run(const std::string& scene) {
    scratch.write("assets/scenes/Bad.json", scene);
    return test::runGame({"--headless", "--seconds", "1", "--assets", (dir / "assets").string()}, dir);
  }
  // Has to be put together exactly like the path passed with --assets, because the game repeats
  // that path in its message and the tests compare the full text.
  std::string file() const { return (dir / "assets" / "scenes" / "Bad.json").string(); }
};

TEST_F(HostileFolder, AClipWithAnAbsurdFrameRateStopsTheGameWithOneLine) {
  const Outcome r = run(R"({"objects": [{"name": "a", "sprite": {"sprite": "demo_bun"},
      "animator": {"clips": [{"name": "m", "frames": ["demo_bun"], "fps": 1e10}], "playOnStart": true}}]})");
  // Exit status 1 is how the game reports data it cannot load. A crash would give a different
  // status and fail here.
  EXPECT_EQ(r.status, 1);
  // The whole error stream is compared, closing line break included, so a second line or a log
  // entry would fail the test.
  EXPECT_EQ(r.err, file() +
                       ": /objects/0/animator/clips/0/fps: expected frames per second above 0 and at most 1000, got "
                       "10000000000.0\n");
}

TEST_F(HostileFolder, ASceneFileOverTheSizeCapStopsTheGameWithOneLine) {
  scratch.write("assets/scenes/Bad.json", "{}");
  std::filesystem::resize_file(file(), kMaxSceneFileBytes + 1);  // sparse: nothing is written
  const Outcome r = test::runGame({"--headless", "--seconds", "1", "--assets", (dir / "assets").string()}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file() + ": the file is 16777217 bytes; a scene file may have at most 16777216 bytes (16 MiB)\n");
}

TEST_F(HostileFolder, DeepNestingAndHugeNumbersStopTheGameWithOneLine) {
  std::string deep = R"({"objects": [)";
  // The same nesting as in the loader test: 13 characters, then 31 openings of 27 characters each,
  // then the brace that is one level too many, at column 851.
  for (int i = 0; i < 10'000; ++i) deep += R"({"name": "a", "children": [)";
  for (int i = 0; i < 10'000; ++i) deep += "]}";
  deep += "]}";
  const struct {
    std::string scene, message;
  } cases[] = {
      {deep, "line 1, column 851: lists and objects nested more than 64 deep"},
      {R"({"objects": [{"name": "a", "pos": [1e99999, 0]}]})",
       "line 1, column 36: invalid JSON: number out of range, got 1e99999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = run(c.scene);
    EXPECT_EQ(r.status, 1);
    // Nothing on standard output: loading fails before the game has anything to print there, and
    // the error goes to the error stream alone.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, file() + ": " + c.message + "\n");
  }
}

}  // namespace
}  // namespace snack
