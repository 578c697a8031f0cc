// What a grown-up reads in every language: each character drawn by a font that has it (no
// empty boxes), Devanagari and Bengali shaped as their scripts, a line of two scripts on one
// baseline, each script as tall as the capitals, and a missing font warned about once.
#include "platform/sdl/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/printable.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kInk = 0x202020ffu, kRim = 0xffffffffu;

/// A few texts of each language's kind (the gate, the advert card, the parents' corner), with
/// conjuncts, mixed lines and two-line texts; the game's own tables are checked beside them.
struct Sample {
  std::string language;
  std::vector<std::string> texts;
};
const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"en", {"What is {a} times {b}?", "Reward in 15 s", "Skip", "Advert"}},
      {"es", {"¿Cuánto es {a} por {b}?", "Recompensa en 15 s", "Omitir", "Música"}},
      {"fr", {"Combien font {a} fois {b} ?", "« Récompense » dans 15 s", "Passer", "Œuvre"}},
      {"de", {"Wie viel ist {a} mal {b}?", "Belohnung in 15 s", "Überspringen", "Größe"}},
      {"pt", {"Quanto é {a} vezes {b}?", "Recompensa em 15 s", "Pular", "Ação"}},
      {"hi", {"{a} गुणा {b} कितना होता है?", "15 सेकंड में इनाम", "छोड़ें", "क्षमा करें।", "Snack Cart: हिन्दी",
              "बड़ों के लिए\nफिर से शुरू करें"}},
      {"bn", {"{a} গুণ {b} কত?", "১৫ সেকেন্ডে পুরস্কার", "এড়িয়ে যান", "ক্ষমা করুন।", "Snack Cart: বাংলা",
              "বড়দের জন্য\nআবার শুরু করুন"}},
  };
  return all;
}

/// Every text of every table in assets/texts, by language, its own name among them.
std::vector<Sample> gameTables() {
  std::vector<Sample> out;
  const fs::path dir = fs::path(SNACK_SOURCE_DIR) / "assets" / "texts";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const auto j = nlohmann::json::parse(std::ifstream(f));
    Sample s{f.stem().string(), {j.at("language").get<std::string>()}};
    for (const auto& [id, text] : j.at("texts").items()) s.texts.push_back(text.get<std::string>());
    out.push_back(std::move(s));
  }
  return out;
}

/// The pixel at (x, y) as 0xRRGGBBAA.
std::uint32_t colourAt(const SDL_Surface& s, int x, int y) {
  std::uint32_t raw = 0;
  std::memcpy(&raw, static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4, 4);
  Uint8 r, g, b, a;
  SDL_GetRGBA(raw, s.format, &r, &g, &b, &a);
  return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

int alphaAt(const SDL_Surface& s, int x, int y) { return static_cast<int>(colourAt(s, x, y) & 0xff); }

/// The smallest box around the points added.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  bool seen() const { return right >= 0; }
};

/// The rows [top, bottom] holding ink (alpha over half) in columns [x0, x1); top > bottom: none.
std::pair<int, int> inkRows(const SDL_Surface& s, int x0, int x1) {
  int top = s.h, bottom = -1;
  for (int y = 0; y < s.h; ++y)
    for (int x = std::max(0, x0); x < std::min(s.w, x1); ++x)
      if (alphaAt(s, x, y) > 127) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {top, bottom};
}

bool hasInkInRow(const SDL_Surface& s, int y) {
  for (int x = 0; x < s.w; ++x)
    if (alphaAt(s, x, y) > 127) return true;
  return false;
}

bool hasInk(const SDL_Surface& s, int x0, int x1) {
  const auto [top, bottom] = inkRows(s, x0, x1);
  return top <= bottom;
}

class TextCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { make(kFontFallbacks); }
  void TearDown() override {
    cache_.reset();
    host_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (target_) SDL_FreeSurface(target_);
  }
  void make(std::span<const FontFile> fonts) {
    cache_.reset();
    if (!target_) {
      target_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
      renderer_ = SDL_CreateSoftwareRenderer(target_);
      ASSERT_NE(renderer_, nullptr) << SDL_GetError();
      host_ = std::make_unique<TextureHost>(renderer_);
    }
    cache_ = std::make_unique<TextCache>(*host_, Settings{}, fonts);
  }
  TextCache::Picture picture(const std::string& text, int px = 40, unsigned outline = 0) {
    return cache_->rasterise(text, px, kInk, outline);
  }
  int width(const std::string& text, int px = 40) {
    const auto p = picture(text, px);
    return p.surface ? p.surface->w : 0;
  }

  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextureHost> host_;
  std::unique_ptr<TextCache> cache_;
};

TEST_F(TextCacheTest, EveryLanguagesTextsAreDrawnWithoutEmptyBoxes) {
  std::vector<Sample> all = samples();
  std::vector<Sample> tables = gameTables();
  ASSERT_GE(tables.size(), 7u) << "the game's language tables (assets/texts)";
  for (Sample& s : tables) all.push_back(std::move(s));
  for (const Sample& s : all) {
    for (const std::string& text : s.texts) {
      SCOPED_TRACE(s.language + ": " + text);
      // Each character is in the font its run is drawn with.
      for (std::size_t from = 0; from <= text.size();) {
        const std::size_t to = std::min(text.find('\n', from), text.size());
        const std::string_view line = std::string_view(text).substr(from, to - from);
        for (const TextRun& r : cache_->runs(line)) {
          TTF_Font* font = cache_->fontFor(r.script);
          for (std::size_t i = r.begin; i < r.end;) {
            const Utf8Char c = utf8At(line, i);
            ASSERT_GT(c.length, 0u) << "no UTF-8 at byte " << i;
            EXPECT_NE(TTF_GlyphIsProvided32(font, c.code), 0)
                << "U+" << std::hex << static_cast<unsigned>(c.code) << " is not in " << TTF_FontFaceFamilyName(font);
            i += c.length;
          }
        }
        from = to + 1;
      }
      // And the text is drawn.
      const auto p = picture(text, 24);
      ASSERT_TRUE(p.surface);
      EXPECT_TRUE(hasInk(*p.surface, 0, p.surface->w));
    }
  }
}

TEST_F(TextCacheTest, IndicTextIsDrawnByItsOwnFont) {
  // The scripts' own fonts, not the main font drawing boxes.
  EXPECT_NE(cache_->fontFor(TextScript::Devanagari), cache_->fontFor(TextScript::Latin));
  EXPECT_NE(cache_->fontFor(TextScript::Bengali), cache_->fontFor(TextScript::Latin));
  EXPECT_NE(cache_->fontFor(TextScript::Bengali), cache_->fontFor(TextScript::Devanagari));
  EXPECT_STREQ(TTF_FontFaceFamilyName(cache_->fontFor(TextScript::Devanagari)), "Noto Sans Devanagari");
  EXPECT_STREQ(TTF_FontFaceFamilyName(cache_->fontFor(TextScript::Bengali)), "Noto Sans Bengali");
  EXPECT_TRUE(cache_->takeWarnings().empty());
}

TEST_F(TextCacheTest, ConjunctsAreShapedIntoOneGlyph) {
  // क + virama + ष is the one conjunct क्ष, narrower than its three code points drawn one
  // by one (the virama alone is drawn on a dotted circle).
  struct Case {
    const char* conjunct;
    std::vector<const char*> parts;
  };
  const Case cases[] = {{"क्ष", {"क", "्", "ष"}}, {"ক্ষ", {"ক", "্", "ষ"}}, {"त्र", {"त", "्", "र"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conjunct);
    int apart = 0;
    for (const char* p : c.parts) apart += width(p);
    const int together = width(c.conjunct);
    ASSERT_GT(together, 0);
    EXPECT_LT(together, apart * 3 / 4);
  }
}

TEST_F(TextCacheTest, TheISignIsDrawnBeforeItsConsonant) {
  // The vowel sign i follows its consonant in the text and stands before it on the line: the
  // consonant drawn alone and the syllable differ at its left, where the sign now is.
  for (const auto& [consonant, syllable] : {std::pair{"क", "कि"}, std::pair{"ক", "কি"}}) {
    SCOPED_TRACE(syllable);
    const auto alone = picture(consonant), shaped = picture(syllable);
    ASSERT_TRUE(alone.surface && shaped.surface);
    ASSERT_EQ(alone.ascentPx, shaped.ascentPx);
    const int left = alone.surface->w / 3;
    int differing = 0;
    for (int y = 0; y < std::min(alone.surface->h, shaped.surface->h); ++y)
      for (int x = 0; x < left; ++x)
        differing += std::abs(alphaAt(*alone.surface, x, y) - alphaAt(*shaped.surface, x, y)) > 127;
    EXPECT_GT(differing, 20);
  }
}

TEST_F(TextCacheTest, AMixedLineDrawsBothRunsOnOneBaseline) {
  const std::string latin = "Snack Cart: ", hindi = "हिन्दी";
  ASSERT_EQ(cache_->runs(latin + hindi).size(), 2u);
  const int latinW = width(latin), hindiW = width(hindi);
  const auto both = picture(latin + hindi);
  ASSERT_TRUE(both.surface);
  EXPECT_NEAR(both.surface->w, latinW + hindiW, 2);
  EXPECT_TRUE(hasInk(*both.surface, 0, latinW - 8));
  EXPECT_TRUE(hasInk(*both.surface, latinW + 2, both.surface->w));
  // Side by side, a capital and a consonant stand on one baseline and reach one height:
  // the headline at the capitals' height.
  for (const char* letter : {"क", "ক"}) {
    SCOPED_TRACE(letter);
    const int h = width("H");
    const auto line = picture(std::string("H") + letter);
    ASSERT_TRUE(line.surface);
    const auto [capTop, capBottom] = inkRows(*line.surface, 0, h - 2);
    const auto [top, bottom] = inkRows(*line.surface, h + 2, line.surface->w);
    EXPECT_NEAR(bottom, capBottom, 1);
    EXPECT_NEAR(top, capTop, 2);
    EXPECT_EQ(capBottom + 1, line.ascentPx);
  }
}

TEST_F(TextCacheTest, EachScriptIsAsTallAsTheCapitalsAtEverySize) {
  // The cap height a text asks for is what the capitals get, as it always was for Latin,
  // and what a Devanagari or Bengali letter gets from its headline to its baseline.
  for (const char* letter : {"H", "क", "ক"}) {
    for (int px : {12, 40, 90}) {
      SCOPED_TRACE(std::string(letter) + " at " + std::to_string(px) + " px");
      const auto p = picture(letter, px);
      ASSERT_TRUE(p.surface);
      const auto [top, bottom] = inkRows(*p.surface, 0, p.surface->w);
      EXPECT_NEAR(bottom - top + 1, px, 1);
      EXPECT_EQ(bottom + 1, p.ascentPx);  // standing on the baseline
    }
  }
}

TEST_F(TextCacheTest, AnOutlineSurroundsEveryRunEvenly) {
  // The rim reaches as far past the letters on every side, in one script or two, and the
  // letters keep their baseline inside it.
  for (const char* text : {"HH", "कक", "H क"}) {
    SCOPED_TRACE(text);
    const auto plain = picture(text), outlined = picture(text, 40, kRim);
    ASSERT_TRUE(plain.surface && outlined.surface);
    const SDL_Surface& s = *outlined.surface;
    const int rim = (s.w - plain.surface->w) / 2;
    ASSERT_GT(rim, 0);
    Box all, letters;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        const std::uint32_t c = colourAt(s, x, y);
        if ((c & 0xff) > 127) all.add(x, y);
        if ((c & 0xff) > 200 && (c >> 24) < 0x60) letters.add(x, y);  // the dark fill, not the white rim
      }
    }
    ASSERT_TRUE(letters.seen());
    EXPECT_NEAR(letters.left - all.left, rim, 1);
    EXPECT_NEAR(all.right - letters.right, rim, 1);
    EXPECT_NEAR(letters.top - all.top, rim, 1);
    EXPECT_NEAR(all.bottom - letters.bottom, rim, 1);
    // Where the letters' baseline is in each picture, their ink ends the same distance above it.
    const auto [top, bottom] = inkRows(*plain.surface, 0, plain.surface->w);
    EXPECT_NEAR(plain.ascentPx - bottom, outlined.ascentPx - letters.bottom, 1);
  }
}

TEST_F(TextCacheTest, LinesOfTwoScriptsStackLikeLinesOfOne) {
  // Two lines in two scripts: the first on the picture's baseline, the second under it and
  // apart, both starting at the left edge, as the font library lays out lines of one script.
  const auto p = picture("HH\nखेलें");
  ASSERT_TRUE(p.surface);
  const SDL_Surface& s = *p.surface;
  EXPECT_EQ(s.w, std::max(width("HH"), width("खेलें")));
  std::vector<int> inkRowsSeen;
  for (int y = 0; y < s.h; ++y)
    if (hasInkInRow(s, y)) inkRowsSeen.push_back(y);
  ASSERT_FALSE(inkRowsSeen.empty());
  // The first gap between rows of ink parts the lines.
  std::size_t k = 1;
  while (k < inkRowsSeen.size() && inkRowsSeen[k] == inkRowsSeen[k - 1] + 1) ++k;
  ASSERT_LT(k, inkRowsSeen.size()) << "one block of ink: the lines overlap";
  EXPECT_EQ(inkRowsSeen[k - 1] + 1, p.ascentPx);  // the capitals stand on the first baseline
  EXPECT_GT(inkRowsSeen[k] - inkRowsSeen[k - 1], 3);
  const auto [top2, bottom2] = inkRows(s, 0, 8);  // the second line starts at the left too
  EXPECT_GT(bottom2, inkRowsSeen[k - 1]);
}

TEST_F(TextCacheTest, AMissingScriptFontIsWarnedAboutOnceAndLatinStillDraws) {
  std::vector<FontFile> fonts;
  for (const FontFile& f : kFontFallbacks)
    if (f.script != TextScript::Devanagari) fonts.push_back(f);
  fonts.push_back({TextScript::Devanagari, "Noto Sans Devanagari Bold", "/nonexistent/NotoSansDevanagari-Bold.ttf"});
  make(fonts);
  EXPECT_TRUE(picture("Skip").surface);
  EXPECT_TRUE(cache_->takeWarnings().empty());  // nothing looked for before a text needs it
  for (int px : {20, 30, 40}) {
    EXPECT_TRUE(picture("छोड़ें", px).surface);  // boxes, in the main font
    EXPECT_TRUE(picture("Snack Cart: हिन्दी", px).surface);
  }
  const auto warnings = cache_->takeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Noto Sans Devanagari Bold"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("/nonexistent/NotoSansDevanagari-Bold.ttf"), std::string::npos) << warnings[0];
  EXPECT_TRUE(picture("হ্যাঁ").surface);  // Bengali has its font still
  EXPECT_TRUE(cache_->takeWarnings().empty());
  EXPECT_EQ(cache_->fontFor(TextScript::Devanagari), cache_->fontFor(TextScript::Latin));
}

}  // namespace
}  // namespace snack
