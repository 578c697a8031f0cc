#include "stations/drag.hpp"

#include <cstdint>
#include <stdexcept>

#include "platform/motion/argtween.hpp"

namespace snack {

void DragBranches::add(const std::string& station, const std::string& objectName, DragBranch branch) {
  // The first entry for a name stays in place, so the error can name its station as well as the
  // new one.
  auto [it, added] = branches_.try_emplace(objectName, Entry{station, std::move(branch)});
  if (!added)
    throw std::logic_error("the Drag branch of \"" + objectName + "\" is registered by " + it->second.station +
                           " and again by " + station);
}

Vec3 Drag::pointerWorld() const {
  const Engine& e = engine();
  const Vec3 p = e.input().pointer;
  // screenPoint is never assigned, so the conversion is always at depth 0.
  return e.camera().screenToWorld({p.x, p.y, screenPoint.z});
}

const DragBranch* Drag::branch() const { return branches_ ? branches_->find(gameObject().name()) : nullptr; }

void Drag::press() {
  GameObject& o = gameObject();
  offset = o.position() - pointerWorld();
  engine().setSystemPointerVisible(true);
  // Picked up: it rises a little under the finger with a soft sound, so even a tap that goes
  // nowhere is answered.
  engine().liftWhileHeld(*this, kLift);
  playClip(kLiftClip, 0.5f);
  if (auto* br = branch(); br && br->press) br->press(*this);
  pos = o.position();
  ActionDownEvent.invoke();
}

void Drag::drag() {
  GameObject& o = gameObject();
  const Vec3 n = pointerWorld() + offset;
  o.setPosition(n);
  if (auto* br = branch(); br && br->drag) br->drag(*this, n);
  ActionMoveEvent.invoke();
}

void Drag::release() {
  engine().setSystemPointerVisible(true);
  const Vec3 at = gameObject().position();
  const DragBranch* br = branch();
  if (br && br->release) br->release(*this);
  // A drop that missed springs back with a soft boing; a tap that hardly moved it stays quiet.
  const Vec3 d = at - pos;
  if (!(br && br->worked) && d.x * d.x + d.y * d.y > kSpringBackQuiet * kSpringBackQuiet)
    playClip(kSpringBackClip, 0.6f);
  gameObject().setPosition(pos);
  ActionUpEvent.invoke();
}

void Drag::playClip(const char* clip, float volume) {
  Engine& e = engine();
  if (!e.assetFacts().clipLength(clip)) return;
  e.mixer().play(reinterpret_cast<std::uintptr_t>(this), clip, volume, false);
  e.trace("sound", std::string("sound ") + clip);
}

bool Drag::insideBox(Vec3 n, const Box& box) {
  // The comparisons are strict and ignore z: in a box from -1 to 1, a point at x 1 is outside.
  const Vec3 mn = box.min(), mx = box.max();
  return n.x > mn.x && n.y > mn.y && n.x < mx.x && n.y < mx.y;
}

std::function<void()> Drag::callback(std::function<void(Drag&)> fn) {
  // The callback shares ownership, so this Drag outlives its own removal from an object until the
  // tween lets go of the callback.
  auto self = std::static_pointer_cast<Drag>(shared_from_this());
  return [self, fn = std::move(fn)] { fn(*self); };
}

std::vector<std::string> Pour::looksUp() const {
  // These names mirror the lookups in pour and partical, with hand and content left out when
  // empty, as there. A lookup added to pour belongs here too.
  std::vector<std::string> names{item};
  if (!hand.empty()) names.push_back(hand);
  names.insert(names.end(), {"E", "pop", particles, sound});
  if (!content.empty()) names.push_back(content);
  names.push_back(layer);
  names.insert(names.end(), Drag::kParticalLooksUp.begin(), Drag::kParticalLooksUp.end());
  return names;
}

std::vector<std::string> Blend::looksUp() const {
  std::vector<std::string> names{handle, body, "Mixing_layer", "Mixer (1)", "bul", "amezing (1)"};
  names.insert(names.end(), layers.begin(), layers.end());
  return names;
}

// Everything is scheduled in this one call; what the player sees first depends on the delays, not
// on the order of the lines.
void Drag::pour(const Pour& p) {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  e.log("in bowl");
  if (p.afterLog) p.afterLog(*this);
  GameObject& item = e.find(p.item);
  if (!p.hand.empty()) {
    // The path tween and the parent would otherwise go on steering the item against the move
    // below.
    item.get<PathTween>().setEnabled(false);
    item.transform().setParent(nullptr);
    tw.moveX(e.find(p.hand), 10, 1);
  }
  // The item can no longer be grabbed while the tweens carry it.
  item.remove(item.get<Drag>());
  {
    // With no duration, the tilt is a snap at 0.3 s, just before the 0.4 s move to "E" ends.
    auto h = tw.rotate(e.find(p.item), {0, 0, p.tilt}, 0).delay(0.3f);
    if (p.tilted) h.onComplete(callback(p.tilted));
  }
  tw.move(e.find(p.item), e.find("E").position(), 0.4f);
  e.find("pop").get<SoundSource>().playDelayed(0.1);
  e.find(p.particles).get<ParticleEffect>().play();
  e.find(p.sound).get<SoundSource>().playDelayed(p.soundDelay);
  if (!p.content.empty()) tw.scale(e.find(p.content), {0, 0, 0}, 2).delay(p.contentDelay);
  // The burst waits for the layer to finish growing: a layerDelay of 1 plays it 3 s after the
  // drop.
  tw.scale(e.find(p.layer), p.layerScale, 2).delay(p.layerDelay).onComplete(callback(&Drag::partical));
  {
    auto h = tw.rotate(e.find(p.item), {0, 0, 0}, 0).delay(p.backDelay);
    if (p.upright) h.onComplete(callback(p.upright));
  }
  {
    auto h = tw.moveX(e.find(p.item), 8, 1).delay(p.leaveDelay);
    if (p.left) h.onComplete(callback(p.left));
  }
  e.startGroup(p.group);
}

void Drag::workBlender(const Blend& b) {
  Engine& e = engine();
  TweenManager& tw = e.tweens();
  e.log("in bowl");
  GameObject& handle = e.find(b.handle);
  // Recorded on each call, so stopBlending returns the handle to where the latest call found it.
  pos2 = handle.position();
  auto& mixer = e.find("Mixer (1)").get<SoundSource>();
  if (!mixer.isPlaying()) mixer.play();
  GameObject& layer = e.find("Mixing_layer");
  // The layer's own sprite tells when the blend is done. The finish then removes the handle's
  // Drag, stops the effects and returns before the working steps below could start them again.
  if (layer.get<SpriteRenderer>().sprite() == b.finished) {
    layer.get<SpriteAnimator>().pause();
    e.find(b.body).get<SpriteAnimator>().stop();
    e.find("bul").get<ParticleEffect>().stop();
    handle.remove(handle.get<Drag>());
    tw.moveY(e.find(b.handle), 2, 1).delay(0.3f);
    tw.moveX(e.find(b.handle), 8, 1).delay(0.5f).onComplete(callback(&Drag::partical));
    mixer.stop();
    e.find("amezing (1)").get<SoundSource>().play();
    for (const char* group : b.finishGroups) e.startGroup(group);
    return;
  }
  GameObject& body = e.find(b.body);
  body.get<SpriteRenderer>().setOrder(b.bodyOrder);
  body.get<SpriteAnimator>().play();
  tw.scale(layer, {1, 1, 0}, 0.5f);
  // Playing a running clip does not restart it, and resuming goes on from the paused frame:
  // so the blend advances only on the frames the blender is worked.
  layer.get<SpriteAnimator>().play();
  layer.get<SpriteAnimator>().resume();
  for (const char* name : b.layers) tw.scale(e.find(name), {0, 0, 0}, 0.5f);
  e.find("bul").get<ParticleEffect>().play();
}

void Drag::stopBlending(const Blend& b) {
  Engine& e = engine();
  // Paused and not stopped, so the next workBlender call resumes from this frame.
  e.find("Mixing_layer").get<SpriteAnimator>().pause();
  e.find("Mixer (1)").get<SoundSource>().stop();
  e.find(b.body).get<SpriteAnimator>().stop();
  e.find("bul").get<ParticleEffect>().stop();
  e.find(b.handle).setPosition(pos2);
}

void Drag::partical() {
  Engine& e = engine();
  e.find("p_btn_1").get<ParticleEffect>().play();
  e.find("item2 (1)").get<SoundSource>().play();
}

void Drag::pt() {
  // The flag lets the praise play once; later calls do nothing while it stays set.
  if (b) return;
  b = true;
  Engine& e = engine();
  e.find("p_btn_1 (1)").get<ParticleEffect>().play();
  e.find("item2 (1)").get<SoundSource>().play();
  e.find("awesome (1)").get<SoundSource>().play();
}

void Drag::burstAt(const std::string& target, const std::string& sound, bool playEffect) {
  // The qualifier is needed: a plain burstAt here would name this member and call itself without
  // end.
  snack::burstAt(engine(), target, sound, playEffect);
}

void burstAt(Engine& e, const std::string& target, const std::string& sound, bool playEffect) {
  GameObject& burst = e.find("p_btn_1");
  // This moves the same "p_btn_1" that partical plays, so a later partical bursts at this spot
  // unless something moves it again.
  burst.setPosition(e.find(target).position());
  e.find(sound).get<SoundSource>().play();
  if (playEffect) burst.get<ParticleEffect>().play();
}

void registerDrag(BehaviourRegistry& registry, std::shared_ptr<const DragBranches> branches) {
  // The factory holds the table, so the Drags it makes share one set of branches.
  registry.add<Drag>("Drag", [branches] { return std::make_shared<Drag>(branches); });
}

}  // namespace snack
