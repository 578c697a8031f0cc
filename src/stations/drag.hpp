#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/core/listeners.hpp"

namespace snack {

class Drag;

/// What one draggable object of a station does beyond following the finger. Each station's
/// unit adds its objects' branches by exact object name; Drag itself knows none of them.
struct DragBranch {
  std::function<void(Drag&)> press;           // before the press position is taken
  std::function<void(Drag&, Vec3 n)> drag;    // every drag frame, with the followed position
  std::function<void(Drag&)> release;         // before the jump back
  /// A tool the child works in place (a blender, a rolling pin) rather than drops on a target:
  /// letting it go is no miss, so it springs back without the boing.
  bool worked = false;
};

class DragBranches {
 public:
  /// Adds the branch of `objectName` for `station` (a scene name, for the message). A name
  /// another station already took is an error at start: one of the two would silently lose.
  void add(const std::string& station, const std::string& objectName, DragBranch branch);
  const DragBranch* find(const std::string& objectName) const {
    auto it = branches_.find(objectName);
    return it == branches_.end() ? nullptr : &it->second.branch;
  }

 private:
  struct Entry {
    std::string station;
    DragBranch branch;
  };
  std::map<std::string, Entry> branches_;
};

/// The pour of an ingredient container into a bowl, as the stations configure it.
struct Pour {
  /// A container held out by a hand (`hand` set): its idle animation stops, it leaves the hand
  /// and the hand slides away. A container standing on its own (`hand` empty) skips all three.
  std::string item, hand;
  float tilt = 60;
  std::string particles, sound;
  float soundDelay = 0.5f;
  /// What the container holds, emptied over 2 s after `contentDelay`; none when empty.
  std::string content = {};
  float contentDelay = 0.5f;
  std::string layer;
  float layerDelay = 1;
  Vec3 layerScale{1.051057f, 1.051057f, 0};  // the layer's size once poured
  std::string group;
  std::function<void(Drag&)> tilted = {}, upright = {};
  std::function<void(Drag&)> afterLog = {};  // a station's extra step right after the log line
  /// When the container stands up again and when it slides out; `left` runs once it is out.
  float backDelay = 3.5f, leaveDelay = 3.9f;
  std::function<void(Drag&)> left = {};

  /// The objects pour() looks up for this pour, the shared ones included.
  std::vector<std::string> looksUp() const;
};

/// A blender worked over a blend ("Mixing_layer", with its bubbles "bul" and sound
/// "Mixer (1)"), as the stations configure it.
struct Blend {
  const char* handle;                          // what the finger moves
  const char* body;                            // the blender whose animation runs while it works
  int bodyOrder;                               // the body's draw order while it works
  std::span<const char* const> layers;         // the ingredient layers the blend takes in
  const char* finished;                        // the blend's sprite once it is done
  std::span<const char* const> finishGroups;   // started, in order, when it is done

  /// The objects workBlender() and stopBlending() look up.
  std::vector<std::string> looksUp() const;
};

/// Makes its object follow the finger; jumps back to where it was grabbed on release.
class Drag : public BehaviourOf<Drag> {
 public:
  explicit Drag(std::shared_ptr<const DragBranches> branches = {}) : branches_(std::move(branches)) {}

  void press() override;
  void drag() override;
  void release() override;

  /// The drop test: strictly inside the box in x and y; z takes no part.
  static bool insideBox(Vec3 n, const Box& box);
  /// Empties a container into the bowl under it; every step starts in this frame.
  void pour(const Pour& p);
  /// One working frame of a blender at its place: the body runs, the blend grows and its clip
  /// plays on from where it stands, the layers shrink into it, bubbles rise; on the first frame
  /// that shows the finished blend, the blender stops, rises and leaves with a burst, and the
  /// finish groups start.
  void workBlender(const Blend& b);
  /// The blender let go: everything stops and the blend waits on its frame; the handle goes to
  /// pos2 before the jump back.
  void stopBlending(const Blend& b);
  /// Success burst at "p_btn_1".
  void partical();
  /// The objects partical() looks up.
  static constexpr std::array<const char*, 2> kParticalLooksUp{"p_btn_1", "item2 (1)"};
  /// One-time success burst at "p_btn_1 (1)" for this Drag.
  void pt();
  /// Moves "p_btn_1" to `target`, plays `sound` and, when asked, the effect.
  void burstAt(const std::string& target, const std::string& sound, bool playEffect = true);

  /// The clip a missed drop plays as the item springs back, and the distance (world units)
  /// below which a release counts as a tap and springs back silently.
  static constexpr const char* kSpringBackClip = "boing";
  static constexpr float kSpringBackQuiet = 0.3f;
  /// What a press answers with: the item is drawn this much higher (world units) while it is
  /// held, and this clip plays.
  static constexpr float kLift = 0.12f;
  static constexpr const char* kLiftClip = "lift";

  /// A completion callback that runs `fn` on this very instance, even after it was removed.
  std::function<void()> callback(std::function<void(Drag&)> fn);

  Vec3 screenPoint{};
  Vec3 offset{};
  ListenerList ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  Vec3 pos{};
  Vec3 pos2{};
  bool a = false, b = false;
  bool x = false, y = false, z = false, t = false;

 private:
  Vec3 pointerWorld() const;
  const DragBranch* branch() const;
  void playClip(const char* clip, float volume);
  std::shared_ptr<const DragBranches> branches_;
};

/// Moves "p_btn_1" to `target`, plays `sound` and, when asked, the effect: the burst a station
/// step gives, with or without a Drag to run on.
void burstAt(Engine& e, const std::string& target, const std::string& sound, bool playEffect = true);

/// Registers Drag with the branches every station module adds.
void registerDrag(BehaviourRegistry& registry, std::shared_ptr<const DragBranches> branches);

}  // namespace snack
