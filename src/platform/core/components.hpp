#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.hpp"
#include "platform/core/operation.hpp"

namespace snack {

class AssetFacts;

/// Shows one sprite (an SVG or PNG of assets/sprites, by file stem). Also the toolkit sprite.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  static constexpr ComponentType kType = ComponentType::Sprite;
  static constexpr const char* kKind = "sprite renderer";
  const char* kindName() const override { return kKind; }

  const std::string& sprite() const { return sprite_; }
  /// Changes the sprite; its size is read from the asset catalogue unless a size was given.
  void setSprite(const std::string& name);
  /// The same for a component not attached yet (a scene file's prototype).
  void setSprite(const std::string& name, const AssetFacts& assets);
  bool visible() const { return enabled(); }
  void setVisible(bool on) { setEnabled(on); }
  int order() const { return order_; }
  void setOrder(int o) { order_ = o; }
  /// Size in world units at scale 1.
  Vec3 size() const { return size_; }
  void setSize(Vec3 s) { size_ = s; fixedSize_ = true; }
  /// Pivot as a fraction of the size, (0.5, 0.5) is the centre.
  Vec3 pivot() const { return pivot_; }
  void setPivot(Vec3 p) { pivot_ = p; }
  unsigned color() const { return color_; }  // 0xRRGGBBAA tint
  void setColor(unsigned c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void setFlipX(bool f) { flipX_ = f; }

  /// World-space axis-aligned box of the rotated, scaled sprite.
  Box bounds() const;

 private:
  std::string sprite_;
  int order_ = 0;
  Vec3 size_{1, 1, 0};
  Vec3 pivot_{0.5f, 0.5f, 0};
  unsigned color_ = 0xffffffffu;
  bool fixedSize_ = false;
  bool flipX_ = false;
};
using ToolkitSprite = SpriteRenderer;

/// The touch area of an object and, with a physics body, its physics shape.
class BoxCollider : public ComponentOf<BoxCollider> {
 public:
  static constexpr ComponentType kType = ComponentType::Collider;
  static constexpr const char* kKind = "touch area";
  const char* kindName() const override { return kKind; }
  void setEnabled(bool on) override;

  Vec3 size() const { return size_; }
  void setSize(Vec3 s) { size_ = s; }
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) { center_ = c; }
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool t) { trigger_ = t; }
  /// World box; a disabled touch area reports an empty box at the origin.
  Box bounds() const;
  bool contains(Vec3 worldPoint) const;

 private:
  Vec3 size_{1, 1, 0};
  Vec3 center_{};
  bool trigger_ = false;
};

/// Settings of a particle effect as scene data gives them.
struct ParticleSettings {
  int burst = 20;           // particles emitted at once when it plays
  float rate = 0;           // particles per second while it plays (a stream)
  float duration = 0.5f;    // how long it emits, seconds
  float lifetime = 0.8f;    // seconds each particle lives
  float speed = 3;          // world units per second
  float spread = 360;       // degrees around `direction`
  float direction = 90;     // degrees, 90 is up
  float gravity = 0;        // world units per second squared, downward
  float size = 0.15f;       // world units
  float endSize = 0.05f;
  unsigned color = 0xffd23cffu;
  unsigned endColor = 0xff6a0000u;  // the last byte is alpha: fades out
  std::string sprite;       // empty: a round dot
  int order = 50;
  bool loop = false;
};

struct Particle {
  Vec3 pos, vel;
  float age = 0, life = 1;
};

/// Real particles, simulated in game time so headless runs and the window agree.
class ParticleEffect : public ComponentOf<ParticleEffect> {
 public:
  static constexpr ComponentType kType = ComponentType::Particles;
  static constexpr const char* kKind = "particle effect";
  const char* kindName() const override { return kKind; }

  /// Particles alive at once, at most: memory stays bounded for any burst, rate and lifetime.
  static constexpr std::size_t kMaxParticles = 2000;

  ParticleSettings settings;
  /// Starts emitting; an effect that is playing goes on as it is.
  void play();
  void stop();
  bool isPlaying() const;
  /// True while emitting or while particles are alive.
  bool isAlive() const { return isPlaying() || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  void advance(double now, float dt);
  /// The effect's times move `seconds` later: its scene stood still that long.
  void shiftTime(double seconds) {
    if (startedAt_ >= 0) startedAt_ += seconds;
  }

 private:
  void emit(int n);
  std::vector<Particle> particles_;
  double startedAt_ = -1;
  float emitCarry_ = 0;
  bool playing_ = false;
  std::uint32_t rng_ = 0x9e3779b9u;
};

/// Plays one clip (a WAV of assets/sounds, by file stem). Whether it is playing is decided
/// from the clip's length and game time, so headless runs and the window agree.
class SoundSource : public ComponentOf<SoundSource> {
 public:
  static constexpr ComponentType kType = ComponentType::Sound;
  static constexpr const char* kKind = "sound source";
  const char* kindName() const override { return kKind; }

  const std::string& clip() const { return clip_; }
  void setClip(const std::string& clip);
  /// The same for a component not attached yet (a scene file's prototype).
  void setClip(const std::string& clip, const AssetFacts& assets);
  float volume = 1;
  bool loop = false;
  bool playOnStart = false;  // plays in the first frame its object is active (menu music)
  bool music = false;        // on the music's bus; every other sound is an effect

  void play();
  void playDelayed(double seconds);
  void stop();
  bool isPlaying() const;
  double clipLength() const { return length_; }

  /// Called by the engine each frame: a delayed play that became due starts now.
  void advance(double now);
  /// The sound's times move `seconds` later: its scene stood still that long.
  void shiftTime(double seconds) {
    if (startAt_ >= 0) startAt_ += seconds;
  }
  std::uint64_t playId() const { return playId_; }

 protected:
  // A sound whose object goes (a scene ends) stops with it.
  void onDetach() override { stop(); }

 private:
  void startNow(double now);
  std::string clip_;
  double length_ = 0;
  bool autoStarted_ = false;  // playOnStart has been acted on
  double startAt_ = -1;   // when the current play starts or started; <0: none
  bool pending_ = false;  // a delayed play not yet started
  std::uint64_t playId_ = 0;
};

enum class TextAlign { Left, Center, Right };

/// A line of text drawn in the world (the toolkit's text mesh).
class TextMesh : public ComponentOf<TextMesh> {
 public:
  static constexpr ComponentType kType = ComponentType::Text;
  static constexpr const char* kKind = "text mesh";
  const char* kindName() const override { return kKind; }
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  float size = 0.5f;  // world units, cap height of a line
  unsigned color = 0x3a2a1aff;
  unsigned outline = 0xffffffff;
  TextAlign align = TextAlign::Center;
  int order = 10;
  /// The id of a language table's text this object shows (scene data's "say"), kept in the
  /// language spoken; empty for a text of its own.
  std::string say;
  /// The widest the text may be, in world units: a longer one is drawn smaller to fit (the
  /// same words run longer in some languages). 0: any width.
  float width = 0;

 private:
  std::string text_;
};

enum class WrapMode { Once, Loop, PingPong };

struct AnimationClip {
  std::string name;
  std::vector<std::string> frames;
  float fps = 10;
  WrapMode wrap = WrapMode::Loop;
};

/// Plays clips of named sprites on the object's sprite renderer.
class SpriteAnimator : public ComponentOf<SpriteAnimator> {
 public:
  static constexpr ComponentType kType = ComponentType::Animator;
  static constexpr const char* kKind = "sprite animator";
  const char* kindName() const override { return kKind; }

  std::vector<AnimationClip> clips;
  std::string defaultClip;
  bool playOnStart = false;  // plays the default clip in the first frame its object is active

  /// Plays the default clip. Playing the clip that is playing or paused keeps its frame
  /// and its pause; a clip that played to its end starts again.
  void play();
  void play(const std::string& clip);
  void pause();
  void resume();
  void stop();
  bool isPlaying() const { return current_ >= 0 && !paused_ && !finished_; }
  bool paused() const { return paused_; }
  int frame() const { return frame_; }
  const AnimationClip* currentClip() const { return current_ >= 0 ? &clips[static_cast<size_t>(current_)] : nullptr; }
  void advance(float dt);

 private:
  void show();
  int current_ = -1;
  int frame_ = 0;
  bool autoStarted_ = false;  // playOnStart has been acted on
  int pingStep_ = 0;
  float clock_ = 0;
  bool paused_ = false;
  bool finished_ = false;
};

/// A toolkit button: a tap on its touch area calls a named operation.
class ToolkitButton : public ComponentOf<ToolkitButton> {
 public:
  static constexpr ComponentType kType = ComponentType::Button;
  static constexpr const char* kKind = "button";
  const char* kindName() const override { return kKind; }
  OperationCall onTap;
  /// Every button answers a tap with a short sound; a clip the game lacks is left silent.
  std::string tapSound = "tap";
  float tapVolume = 0.7f;
  void playTap();
};

}  // namespace snack
