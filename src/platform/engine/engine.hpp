// Engine: the frame (step), the object store, pointer input, scene loading and the services.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/services/adsdk.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/components.hpp"
#include "platform/core/frame.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/scene.hpp"
#include "platform/motion/sequence.hpp"
#include "platform/services/services.hpp"
#include "platform/motion/tween.hpp"

namespace snack {

/// Half the width and half the height of what a camera shows, in world units.
struct ViewExtents {
  float halfWidth = 0, halfHeight = 0;
};

/// The part of the screen the stage is shown in, in pixels (y down); the rest is the frame.
struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const {
    // The far edges count as on it, as the near ones do.
    return px >= static_cast<float>(x) && py >= static_cast<float>(y) && px <= static_cast<float>(x + w) &&
           py <= static_cast<float>(y + h);
  }
};

/// Orthographic camera looking down +z. Every screen shows the whole 9:16 design area around
/// the camera's position, and more on the side it has room for, up to the stage (the world
/// the backgrounds are painted for) and never past it. A screen shaped beyond the stage (a
/// landscape window, a very tall phone) shows it centred, with a quiet frame around it where
/// nothing of the scene is drawn and no press lands. Objects that wait for their turn wait
/// outside the stage, so no screen shape shows them early.
struct Camera {
  static constexpr float kDesignHalfWidth = 2.8125f, kDesignHalfHeight = 5;
  static constexpr float kStageHalfWidth = 3.8f, kStageHalfHeight = 6.7f;

  Vec3 position{};
  int viewportW = 540, viewportH = 960;  // pixels: the whole screen, frame included

  /// What a w x h pixel target shows of the world: the one place the view's size is decided.
  static ViewExtents extentsFor(int w, int h);
  /// Pixels per world unit on a w x h pixel target: the design area as large as fits.
  static float pixelsPerUnitFor(int w, int h);
  /// Where on a w x h pixel target the view is drawn, centred (the whole target unless the
  /// screen is shaped beyond the stage), and its pixels per world unit, worked out together.
  struct View {
    ViewRect rect;
    float ppu;
  };
  static View viewFor(int w, int h);
  static ViewRect viewRectFor(int w, int h) { return viewFor(w, h).rect; }

  ViewExtents extents() const { return extentsFor(viewportW, viewportH); }
  float halfWidth() const { return extents().halfWidth; }
  float halfHeight() const { return extents().halfHeight; }
  float pixelsPerUnit() const { return pixelsPerUnitFor(viewportW, viewportH); }
  View view() const { return viewFor(viewportW, viewportH); }
  ViewRect viewRect() const { return view().rect; }
  /// Whether a screen point lies on the stage, not in the frame around it.
  bool inView(Vec3 screen) const { return viewRect().contains(screen.x, screen.y); }
  /// Whether a screen point lies in the frame: on the screen, beside or above the stage.
  bool inFrame(Vec3 screen) const {
    return ViewRect{0, 0, viewportW, viewportH}.contains(screen.x, screen.y) && !inView(screen);
  }
  /// Screen pixels (y down) to the world point at depth z.
  Vec3 screenToWorld(Vec3 screen) const;
  Vec3 worldToScreen(Vec3 world) const;
};

/// The pointer and back key as the backend reports them; the engine samples them each frame.
struct InputState {
  bool pointerDown = false;
  Vec3 pointer{};  // screen pixels
  bool backDown = false;
  // Which finger holds the pointer: a new number while it stays down is another finger taking
  // the press over (see Engine::takesOver), a lift of the old and a press of the new at once.
  std::uint32_t touch = 0;
};

/// Game-state fields the headless runner can set (--set) and print (DUMP "state").
class StateBinding {
 public:
  virtual ~StateBinding() = default;
  virtual std::vector<std::pair<std::string, std::string>> fieldsAsJson() const = 0;  // name, JSON text
  /// Returns an error message, or empty on success.
  virtual std::string set(const std::string& field, const std::string& value) = 0;
};

/// The engine: the current scene's objects, the kept-alive set, the frame, and the services.
/// Objects, components, tweens, sequences and physics reach it only as their Frame. It is
/// the object store, so it holds the store's key (handed in as itself).
class Engine final : public Frame, private StoreKey {
 public:
  struct Services {
    LogSink* log = nullptr;
    StoredInts* prefs = nullptr;
    Browser* browser = nullptr;
    AdSdk* ads = nullptr;
    AudioOut* audio = nullptr;
  };
  Engine(const BehaviourRegistry& registry, const AssetCatalogue& assets, Services services,
         Settings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- the frame (engine.cpp) ---------------------------------------------------------
  /// Runs one frame of dt seconds in the documented order; the first frame runs at time 0.
  /// time(), frame() and deltaTime() come from Frame.
  void step(double dt);

  // --- scenes (scene_loading.cpp) -----------------------------------------------------
  void setCatalogue(SceneCatalogue catalogue) { catalogue_ = std::move(catalogue); }
  const SceneCatalogue& catalogue() const { return catalogue_; }
  /// Requests a load at the end of the frame; the last request of a frame wins.
  /// Throws MissingObject for a scene that is not in the catalogue.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  /// Loads at once when no frame is running (start-up and test fixtures). Called from inside
  /// a frame (a behaviour's update) it becomes a request for the end of the frame, since the
  /// frame is still walking the objects a load would free.
  void loadSceneNow(const std::string& name);
  void loadSceneNow(const SceneData& scene);
  const std::string& sceneName() const { return sceneName_; }
  int buildIndex() const { return buildIndex_; }
  const std::optional<std::string>& pendingLoad() const { return pendingLoad_; }
  /// The scene a running sequence is about to load (the next button's wait): the window
  /// makes a start on its art meanwhile. Cleared by the next load, whichever scene it is.
  void expectScene(std::string name) { expectedScene_ = std::move(name); }
  const std::string& expectedScene() const { return expectedScene_; }
  /// Runs after every scene load, once the scene's objects exist and their object fields are
  /// resolved, before any of them starts (inside a handler boundary): where a scene's own
  /// checks go, such as the names a station's code looks up.
  void addSceneLoadedListener(std::function<void(Engine&)> fn) { sceneLoaded_.push_back(std::move(fn)); }

  // --- objects (object_store.cpp) ----------------------------------------------------
  GameObject& create(const std::string& name, GameObject* parent = nullptr);
  /// The first active object of that name (current scene, then kept-alive, in creation order).
  GameObject& find(const std::string& name) const;
  GameObject* tryFind(const std::string& name) const;
  /// Also finds inactive objects.
  GameObject* tryFindAny(const std::string& name) const;
  /// The same, or MissingObject: a panel's parts, which wait inactive until it opens.
  GameObject& findAny(const std::string& name) const;
  GameObject& instantiate(const ObjectSpec& spec, GameObject* parent = nullptr);
  /// A copy of `original` and its children; the copy's name gets " (Clone)" so a lookup by
  /// the template's name never finds it.
  GameObject& clone(GameObject& original, std::optional<Vec3> position = std::nullopt);
  /// Destroys the object and its children at the end of the frame (Frame::destroyPending tells).
  void destroy(GameObject& obj);
  void keepAlive(GameObject& obj);
  /// Every live object in creation order (destroyed ones excluded); Frame::forEachObject
  /// walks them without building a list (the renderer runs it every frame).
  std::vector<GameObject*> objects() const;
  std::size_t objectCount() const { return objects_.size(); }

  // --- behaviours (object_store.cpp) and operations (engine.cpp) ----------------------
  const BehaviourRegistry& registry() const { return registry_; }
  std::shared_ptr<Behaviour> attach(GameObject& obj, const std::string& typeName);
  template <class T>
  std::shared_ptr<T> attach(GameObject& obj, const std::string& typeName) {
    return std::dynamic_pointer_cast<T>(attach(obj, typeName));
  }
  /// The behaviour of that type name on the object, or MissingObject.
  Behaviour& behaviourOf(GameObject& obj, const std::string& typeName) const;
  /// The first behaviour of that type name on an active object (current scene, then
  /// kept-alive), or MissingObject: how a station finds its scene's controller.
  Behaviour& findBehaviour(const std::string& typeName) const;
  template <class T>
  T& findBehaviour(const std::string& typeName) const {
    auto* t = dynamic_cast<T*>(&findBehaviour(typeName));
    if (!t) throw MissingObject("behaviour " + typeName + " is not of the expected type");
    return *t;
  }
  /// Calls a named operation inside a handler boundary (buttons, scene-data events).
  void call(const OperationCall& c);

  // --- tweens, and groups (scene_loading.cpp) ------------------------------------------
  TweenManager& tweens() { return tweens_; }
  /// Starts the scene's preset tween group `id` anew. Unknown ids log an error.
  void startGroup(const std::string& id);
  /// Whether the current scene has a preset tween group of that id.
  bool hasGroup(const std::string& id) const;

  PhysicsWorld& physics() { return *physics_; }

  // --- pointer input and the back key (pointer_input.cpp) ------------------------------
  InputState& input() { return input_; }
  const InputState& input() const { return input_; }
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }
  /// The pointer in world units at depth 0.
  Vec3 pointerWorld() const { return camera_.screenToWorld({input_.pointer.x, input_.pointer.y, 0}); }
  /// The back key as the current scene sees it: a hold that began before the scene started
  /// does not count until the key is let go, so one press goes back one scene.
  bool backHeld() const { return backHeld_; }
  bool backPressed() const { return backHeld_ && !backWasHeld_; }
  bool systemPointerVisible() const { return pointerVisible_; }
  void setSystemPointerVisible(bool v) { pointerVisible_ = v; }
  /// The object that took the current press, if any.
  GameObject* pressed() const { return pressTarget_.get(); }
  /// The topmost enabled touch area of an active object under a world point.
  GameObject* hitTest(Vec3 world) const;
  /// Whether another finger landing at this screen point takes the press over: the finger
  /// holding it rests on nothing (a palm, a thumb on the edge) and this one lands on
  /// something a press takes. A second finger never takes over a press that holds something.
  bool takesOver(Vec3 screen) const;
  /// An item picked up rises under the finger: while the press that `by` took still holds and
  /// `by` is still there, its object and what it carries are drawn `height` world units
  /// higher. Only the picture moves: where the object is, and so every drop test, is unchanged.
  void liftWhileHeld(const Behaviour& by, float height);
  /// The object drawn lifted now, or nullptr; `height` gets how far.
  const GameObject* lifted(float& height) const;
  /// A gentle shake of the picture of `o` and what it carries: side to side, fading out over
  /// kShakeSeconds; where it is does not change. A shake already running goes on as it is.
  void shake(const GameObject& o);
  static constexpr double kShakeSeconds = 0.36;
  static constexpr float kShakeWidth = 0.07f;  // world units either way at its start
  /// How far sideways the picture of `o` is drawn now by a shake of it or of what carries it.
  float shakeOffset(const GameObject& o) const;
  bool shaking() const { return !shakes_.empty(); }

  // --- holding the scene, and what alone takes presses (engine.cpp) ---------------------
  /// A pause: the scene's own time stands still for every object but `awake` and their
  /// children (the pause panel and its control): their behaviours do not update, their
  /// sequences' waits keep the time they had left, their tweens, argument-table tweens,
  /// animators, particles and delayed sounds stop, and physics does not step. Game time goes
  /// on for the awake ones. Held objects take no press. Holding again changes nothing.
  void holdScene(const std::vector<const GameObject*>& awake);
  /// The scene goes on exactly where it stood. A scene load ends a hold too.
  void releaseScene();
  bool sceneHeld() const { return held_; }
  /// While any modal panel is up, only the topmost one and its children take presses
  /// (a dialog, the grown-ups' gate). Pushing one already on the stack changes nothing.
  void pushModal(GameObject& panel);
  /// Takes the panel (wherever it stands) off the modal stack.
  void popModal(const GameObject& panel);
  GameObject* modal() const;

  // --- services (log, trace, audio and guard come from Frame) ---------------------------------
  StoredInts& prefs();
  Browser& browser();
  AdSdk& ads();
  Random& random() { return random_; }
  int randomInt(int lo, int hi) override { return random_.range(lo, hi); }
  Settings& settings() { return settings_; }
  const AssetCatalogue& assets() const { return assets_; }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  void setStateBinding(StateBinding* s) { state_ = s; }
  StateBinding* stateBinding() const { return state_; }

  // --- the words grown-ups read (object_store.cpp) ---------------------------------------
  const Texts& texts() const { return texts_; }
  /// The language tables; the language spoken stays the one set before (English at first).
  void setTexts(Texts texts);
  /// Speaks `code` (English when it has no table) and rewrites every text object that says a
  /// table's id, in the scene, kept alive or waiting inactive.
  void speak(std::string_view code);
  /// What the device prefers, best first: the window's environment, the page's browser; none
  /// in a headless run.
  void setPreferredLanguages(std::vector<std::string> languages) { preferredLanguages_ = std::move(languages); }
  const std::vector<std::string>& preferredLanguages() const { return preferredLanguages_; }

 private:
  void dispatchInput();
  void runBehaviours();
  void advanceComponents(float dt);
  void endOfFrame();
  void destroyNow(GameObject& obj, std::unordered_set<const GameObject*>& dying);
  void clearScene();
  void resolveRefs(const std::vector<GameObject*>& roots);
  void register_(GameObject& obj);
  void load(std::shared_ptr<const SceneData> scene);
  std::shared_ptr<GameObject> makeObject(const std::string& name);
  GameObject& build(const ObjectSpec& spec, GameObject* parent);

  const BehaviourRegistry& registry_;
  const AssetCatalogue& assets_;
  Services services_;
  Settings settings_;
  Texts texts_;
  std::vector<std::string> preferredLanguages_;
  Random random_;
  MemoryStoredInts fallbackPrefs_;
  SceneCatalogue catalogue_;

  std::vector<std::shared_ptr<GameObject>> objects_;  // creation order, kept-alive included
  std::vector<Behaviour*> runList_;                    // reused by runBehaviours every frame
  std::optional<std::string> pendingLoad_;
  std::shared_ptr<const SceneData> pendingScene_;  // a SceneData load asked for inside a frame
  // Shared with the catalogue, so replacing the catalogue never leaves the scene dangling.
  std::shared_ptr<const SceneData> scene_;
  std::string sceneName_;
  std::string expectedScene_;
  int buildIndex_ = -1;
  std::vector<std::function<void(Engine&)>> sceneLoaded_;
  std::uint64_t nextSerial_ = 1;

  TweenManager tweens_;
  SequenceScheduler sequences_;
  std::unique_ptr<PhysicsWorld> physics_;

  InputState input_;
  bool wasDown_ = false;
  std::uint32_t lastTouch_ = 0;
  ObjectRef pressTarget_;
  std::vector<std::weak_ptr<Behaviour>> pressBehaviours_;
  std::weak_ptr<const Behaviour> lifter_;
  float liftHeight_ = 0;
  struct Shake {
    ObjectRef object;
    double start;
  };
  std::vector<Shake> shakes_;
  void endShakes();
  void endPress();  // the press holds nothing any more, and lifts nothing
  bool backHeld_ = false, backWasHeld_ = false;
  bool backKeyDown_ = false;   // the key itself, as last sampled
  bool backStaleHold_ = false; // held since before the current scene started
  bool inFrame_ = false;
  bool pointerVisible_ = true;
  Camera camera_;

  bool quitRequested_ = false;
  StateBinding* state_ = nullptr;

  bool held_ = false;
  double heldSince_ = 0;
  std::vector<ObjectRef> modals_;  // bottom first
};

/// Game code's engine(): the frame its components and objects run in is this engine.
template <>
struct FrameHost<> {
  using type = Engine;
};

}  // namespace snack
