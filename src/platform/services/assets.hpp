// The asset catalogue: sprite sizes and clip lengths read from assets/ without SDL.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/frame_io.hpp"

namespace snack {

/// Sprite sizes and clip lengths, read from assets/ without any SDL: the headless game
/// needs them for bounds and for whether a sound is still playing.
class AssetCatalogue : public AssetFacts {
 public:
  AssetCatalogue() = default;
  explicit AssetCatalogue(const std::filesystem::path& assetDir);
  std::optional<std::pair<float, float>> spriteSize(const std::string& name) const override;  // world units
  std::optional<double> clipLength(const std::string& name) const override;                   // seconds
  bool hasSprite(const std::string& name) const { return sprites_.count(name) != 0; }
  bool hasClip(const std::string& name) const { return clips_.count(name) != 0; }
  std::optional<std::filesystem::path> spriteFile(const std::string& name) const;
  /// What is wrong with the sprite's file ("its viewBox \"0 0 0 0\" has no area"), for art
  /// left out undecoded; empty when it may be drawn (readArtSize).
  std::string spriteProblem(const std::string& name) const;
  std::optional<std::filesystem::path> clipFile(const std::string& name) const;
  /// For tests and fixtures: a sprite or clip that exists only in memory.
  void addSprite(const std::string& name, float w, float h);
  void addClip(const std::string& name, double seconds);
  const std::filesystem::path& dir() const { return dir_; }

  static constexpr float kPixelsPerUnit = 100.0f;

 private:
  struct SpriteInfo { float w, h; std::filesystem::path file; std::string problem; };
  struct ClipInfo { double seconds; std::filesystem::path file; };
  std::filesystem::path dir_;
  std::map<std::string, SpriteInfo> sprites_;
  std::map<std::string, ClipInfo> clips_;
};

/// Reads the size in pixels of an SVG file's root element (width/height, else viewBox);
/// nothing for art with a fault (readArtSize tells which).
std::optional<std::pair<float, float>> svgSize(const std::filesystem::path& file);
/// Length in seconds of a PCM WAV file.
std::optional<double> wavLength(const std::filesystem::path& file);
/// Length in seconds of an Ogg Vorbis file (its last page's sample count over its rate).
std::optional<double> oggLength(const std::filesystem::path& file);

}  // namespace snack
