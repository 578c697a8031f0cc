#pragma once
// Text textures: the game's font, and each text rasterised at the sizes and colours it is
// drawn in, kept while used.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/services.hpp"
#include "platform/sdl/texture.hpp"

typedef struct _TTF_Font TTF_Font;

namespace snack {

/// A text rasterised once, and where its baseline lies in it.
struct TextTexture {
  struct Key {
    int px;
    unsigned color, outline;
    bool operator==(const Key&) const = default;
  };
  Key key;
  Texture t;
  int ascentPx = 0;  // from the texture's top to the baseline
};

class TextCache {
 public:
  /// Opens the font (Settings::fontPath, else the usual DejaVu Sans Bold locations); a
  /// missing font throws DataError naming every path tried.
  TextCache(TextureHost& host, const Settings& settings);

  /// The text with capitals px pixels high in `color`, outlined in `outline` when that has
  /// some opacity; null when the font library cannot draw it.
  const TextTexture* get(const std::string& text, int px, unsigned color, unsigned outline);

  const std::filesystem::path& fontFile() const { return fontFile_; }
  std::size_t bytes() const { return bytes_; }
  /// Drops the textures last used before frame `idleBefore`.
  void evict(std::uint64_t idleBefore);

 private:
  // The font library counts its callers, so each cache holds one reference of its own.
  struct Library {
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
  };
  struct FontCloser {
    void operator()(TTF_Font* f) const;
  };

  TextureHost& host_;
  Library library_;  // before the font: it is closed first
  std::unique_ptr<TTF_Font, FontCloser> font_;
  std::filesystem::path fontFile_;
  float capPerPt_ = 0.73f;  // cap height per point of the font
  int fontPt_ = 0, fontOutline_ = 0;
  std::unordered_map<std::string, std::vector<TextTexture>> texts_;
  std::size_t bytes_ = 0;
};

}  // namespace snack
