#pragma once
// Text textures: the game's fonts, one per script, and each text rasterised at the sizes and
// colours it is drawn in, kept while used.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/services.hpp"
#include "platform/sdl/text_runs.hpp"
#include "platform/sdl/texture.hpp"

typedef struct _TTF_Font TTF_Font;

namespace snack {

/// A font file the text cache looks for: the script it draws, the font's name and a place.
struct FontFile {
  TextScript script;
  const char* name;
  const char* path;
};

/// Where each script's font is looked for, in this order: Debian, Arch, Fedora. The page
/// preloads the Debian files at these very paths. One row a line, so the web build can list
/// them.
inline constexpr std::array kFontFallbacks = {
    FontFile{TextScript::Latin, "DejaVu Sans Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    FontFile{TextScript::Latin, "DejaVu Sans Bold", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
    FontFile{TextScript::Latin, "DejaVu Sans Bold", "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"},
    FontFile{TextScript::Devanagari, "Noto Sans Devanagari Bold", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf"},
    FontFile{TextScript::Devanagari, "Noto Sans Devanagari Bold", "/usr/share/fonts/noto/NotoSansDevanagari-Bold.ttf"},
    FontFile{TextScript::Devanagari, "Noto Sans Devanagari Bold", "/usr/share/fonts/google-noto/NotoSansDevanagari-Bold.ttf"},
    FontFile{TextScript::Bengali, "Noto Sans Bengali Bold", "/usr/share/fonts/truetype/noto/NotoSansBengali-Bold.ttf"},
    FontFile{TextScript::Bengali, "Noto Sans Bengali Bold", "/usr/share/fonts/noto/NotoSansBengali-Bold.ttf"},
    FontFile{TextScript::Bengali, "Noto Sans Bengali Bold", "/usr/share/fonts/google-noto/NotoSansBengali-Bold.ttf"},
};

/// A text rasterised once, and where its baseline lies in it.
struct TextTexture {
  struct Key {
    int px;
    unsigned color, outline;
    bool operator==(const Key&) const = default;
  };
  Key key;
  Texture t;
  int ascentPx = 0;  // from the texture's top to the (first line's) baseline
};

class TextCache {
 public:
  /// Opens the main font (Settings::fontPath, else the usual DejaVu Sans Bold locations); a
  /// missing main font throws DataError naming every path tried. The other scripts' fonts
  /// are looked for in `fonts` when a text first needs them; one that is missing is a warning
  /// (takeWarnings), once, and its letters are left to the main font.
  TextCache(TextureHost& host, const Settings& settings, std::span<const FontFile> fonts = kFontFallbacks);

  /// The text with capitals px pixels high in `color`, outlined in `outline` when that has
  /// some opacity; null when the font library cannot draw it. Devanagari and Bengali stand as
  /// tall as the capitals beside them (their headline at the capitals' height).
  const TextTexture* get(const std::string& text, int px, unsigned color, unsigned outline);

  /// The picture get() makes its texture of, and its baseline (null surface: nothing drawn).
  struct Picture {
    SurfaceHandle surface;
    int ascentPx = 0;
  };
  Picture rasterise(const std::string& text, int px, unsigned color, unsigned outline);

  /// One line's runs as drawn, and the font that draws a script's runs (the main font for
  /// Latin, and for a script whose own font is missing).
  std::vector<TextRun> runs(std::string_view line);
  TTF_Font* fontFor(TextScript script);

  const std::filesystem::path& fontFile() const { return faces_[0].file; }
  std::size_t bytes() const { return bytes_; }
  /// Drops the textures last used before frame `idleBefore`.
  void evict(std::uint64_t idleBefore);
  /// What went wrong since the last call (a script without its font), for the log.
  std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }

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
  /// One script's font, at the size and outline it was last set to.
  struct Face {
    std::unique_ptr<TTF_Font, FontCloser> font;
    std::filesystem::path file;
    float capPerPt = 0.73f;  // cap (headline) height per point of the font
    int pt = 0, outline = 0;
    int ascent = 0, height = 0;  // without an outline, at pt
    bool looked = false;  // opened, or warned about once
  };
  /// A run drawn: its picture, where its pen starts on the line and where its baseline lies.
  struct Piece {
    SurfaceHandle surface;
    int x = 0, baseline = 0, line = 0;
  };

  bool open(Face& face, TextScript script, const std::string& path, std::string& why);
  void lookFor(TextScript script);
  /// The face set to draw capitals px high (its headline, for the Indic scripts) with an
  /// outline of `outlinePx`.
  TTF_Font* sized(Face& face, int px, int outlinePx);
  /// The text in one face; multi-line text in lines of its own.
  SurfaceHandle render(Face& face, const char* text, bool multiline, unsigned rgba, int px, int outlinePx);
  /// Where the baseline lies in a picture the face made of one line.
  int baselineIn(const SDL_Surface& s, const Face& face, int outlinePx) const;
  /// Text in several fonts: each line's runs side by side on one baseline.
  Picture compose(const std::string& text, int px, unsigned color, unsigned outline, int outlinePx);

  TextureHost& host_;
  Library library_;  // before the fonts: they are closed first
  std::array<Face, kTextScripts> faces_;
  std::vector<FontFile> fonts_;
  std::vector<std::string> warnings_;
  std::unordered_map<std::string, std::vector<TextTexture>> texts_;
  std::size_t bytes_ = 0;
};

}  // namespace snack
