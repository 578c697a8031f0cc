/*
 * Indexes sprites and sounds by name, reading from each file only what its size or length needs.
 * The constructor scans the disk once and fills two maps keyed by file name without extension;
 * later lookups use only those maps. Sprite sizes come from the PNG header or the SVG root tag and
 * are divided by kPixelsPerUnit on the way in. The parsers answer nullopt for a file they cannot
 * make sense of, and the constructor replaces that with a default, so the file keeps its entry.
 */
#include "platform/services/assets.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/core/printable.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

// Keeps the dot, so "Cat.PNG" gives ".png". tolower is undefined for negative values, hence the
// unsigned char.
std::string lowerExt(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// Each byte is widened before the shift, since p[0] << 24 as a plain int could run into the sign
// bit. The bytes 00 00 01 00 give 256.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The first 24 bytes are enough: 8 of signature, 4 of chunk length, the chunk type at 12, then
// width at 16 and height at 20. A shorter file fails the read.
std::optional<std::pair<float, float>> pngSize(const fs::path& file) {
  static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  if (std::memcmp(h.data(), kSig, 8) != 0 || std::memcmp(h.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const std::uint32_t w = be32(h.data() + 16), ht = be32(h.data() + 20);
  if (w == 0 || ht == 0 || w > 0x7fffffffu || ht > 0x7fffffffu) return std::nullopt;
  return std::pair{static_cast<float>(w), static_cast<float>(ht)};
}

}  // namespace

AssetCatalogue::AssetCatalogue(const fs::path& assetDir) : dir_(assetDir) {
  std::error_code ec;
  // SVG wins over a PNG of the same name, whatever order the folder lists them in.
  for (const char* ext : {".png", ".svg"}) {
    for (fs::directory_iterator it(dir_ / "sprites", ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (!it->is_regular_file(ec) || lowerExt(p) != ext) continue;
      auto px = std::string_view(ext) == ".svg" ? svgSize(p) : pngSize(p);
      // A size we cannot read still leaves the sprite usable, one unit square.
      const auto size = px.value_or(std::pair{kPixelsPerUnit, kPixelsPerUnit});
      // The .svg pass runs second and overwrites the entry of the same stem, even when the SVG's
      // size was unreadable. A 250 by 100 pixel image is stored as 2.5 by 1 units.
      sprites_[p.stem().string()] = {size.first / kPixelsPerUnit, size.second / kPixelsPerUnit, p};
    }
    ec.clear();
  }
  for (fs::directory_iterator it(dir_ / "sounds", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_regular_file(ec) || lowerExt(p) != ".wav") continue;
    // An unreadable sound is still listed, so clipLength gives 0.0 for it and nullopt only for an
    // unknown name.
    clips_[p.stem().string()] = {wavLength(p).value_or(0.0), p};
  }
}

std::optional<std::pair<float, float>> AssetCatalogue::spriteSize(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return std::nullopt;
  return std::pair{it->second.w, it->second.h};
}

std::optional<double> AssetCatalogue::clipLength(const std::string& name) const {
  auto it = clips_.find(name);
  if (it == clips_.end()) return std::nullopt;
  return it->second.seconds;
}

std::optional<fs::path> AssetCatalogue::spriteFile(const std::string& name) const {
  auto it = sprites_.find(name);
  // addSprite stores an empty path, so such a sprite has a size but no file.
  if (it == sprites_.end() || it->second.file.empty()) return std::nullopt;
  return it->second.file;
}

std::optional<fs::path> AssetCatalogue::clipFile(const std::string& name) const {
  auto it = clips_.find(name);
  if (it == clips_.end() || it->second.file.empty()) return std::nullopt;
  return it->second.file;
}

void AssetCatalogue::addSprite(const std::string& name, float w, float h) { sprites_[name] = {w, h, {}}; }

void AssetCatalogue::addClip(const std::string& name, double seconds) { clips_[name] = {seconds, {}}; }

// --- svgSize -----------------------------------------------------------------------------

namespace {

// Reads an SVG length in pixels: unitless, px, or an absolute unit at the usual 96 per inch.
// Relative lengths (%, em) give nothing, so the caller falls back to the viewBox.
std::optional<float> svgLength(std::string_view s) {
  s = trimBlanks(s);
  float v = 0;
  // from_chars ignores the locale and stops where the number ends: "12.5mm" leaves "mm" as the
  // unit, and "1em" leaves "em", which no case below accepts. It also parses "inf" and "nan",
  // hence the isfinite test.
  const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || !std::isfinite(v) || v <= 0) return std::nullopt;
  const std::string_view unit = trimBlanks(std::string_view(p, static_cast<std::size_t>(s.data() + s.size() - p)));
  if (unit.empty() || unit == "px") return v;
  // An inch is 72 points or 6 picas, so 36pt gives 48 pixels and 1pc gives 16.
  if (unit == "pt") return v * 96.0f / 72.0f;
  if (unit == "pc") return v * 16.0f;
  if (unit == "in") return v * 96.0f;
  if (unit == "cm") return v * 96.0f / 2.54f;
  if (unit == "mm") return v * 96.0f / 25.4f;
  return std::nullopt;
}

// Takes min-x, min-y, width and height, so "0 0 24,12" gives 24 by 12. The origin must parse but
// is not used, and text after the fourth number is ignored. Refusing sizes of zero or less lets
// svgSize divide by either one.
std::optional<std::pair<float, float>> viewBoxSize(std::string_view s) {
  std::array<float, 4> n{};
  for (float& x : n) {
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) != 0 || s.front() == ','))
      s.remove_prefix(1);
    const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (err != std::errc() || !std::isfinite(x)) return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  }
  if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
  return std::pair{n[2], n[3]};
}

}  // namespace

std::optional<std::pair<float, float>> svgSize(const fs::path& file) {
  // The root element comes after at most a declaration, comments and a doctype.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The whole root start tag must lie within these first 256 KiB. A shorter file makes read fail,
  // yet gcount still tells how much arrived.
  std::string text(256 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));

  std::size_t pos = 0;
  for (;;) {
    pos = text.find('<', pos);
    if (pos == std::string::npos) return std::nullopt;
    // Comments are tested before the general "<!" case, which they would also match; there a '>'
    // inside the comment could end the skip too early.
    if (text.compare(pos, 4, "<!--") == 0) {
      pos = text.find("-->", pos + 4);
      if (pos == std::string::npos) return std::nullopt;
      pos += 3;
    } else if (text.compare(pos, 2, "<?") == 0) {
      pos = text.find("?>", pos + 2);
      if (pos == std::string::npos) return std::nullopt;
      pos += 2;
    } else if (text.compare(pos, 2, "<!") == 0) {
      // A doctype may carry an internal subset in brackets.
      std::size_t p = pos + 2;
      // The '>' of an entity declared inside the brackets is met at depth 1 and passed over; the
      // one after ']' is at depth 0 and ends the doctype.
      int depth = 0;
      for (; p < text.size(); ++p) {
        if (text[p] == '[')
          ++depth;
        else if (text[p] == ']')
          --depth;
        else if (text[p] == '>' && depth <= 0)
          break;
      }
      if (p >= text.size()) return std::nullopt;
      pos = p + 1;
    } else {
      break;
    }
  }

  // The root element's name, with or without a namespace prefix.
  std::size_t p = pos + 1;
  auto nameEnd = [&](std::size_t from) {
    while (from < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[from])) != 0 || text[from] == ':' ||
            text[from] == '-' || text[from] == '_' || text[from] == '.'))
      ++from;
    return from;
  };
  const std::size_t ne = nameEnd(p);
  std::string_view root(text.data() + p, ne - p);
  if (const auto colon = root.rfind(':'); colon != std::string_view::npos) root.remove_prefix(colon + 1);
  if (root != "svg") return std::nullopt;
  p = ne;

  std::map<std::string, std::string, std::less<>> attrs;
  for (;;) {
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])) != 0) ++p;
    if (p >= text.size()) return std::nullopt;
    if (text[p] == '>' || text[p] == '/') break;
    const std::size_t an = nameEnd(p);
    if (an == p) return std::nullopt;
    std::string name = text.substr(p, an - p);
    p = an;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])) != 0) ++p;
    if (p >= text.size() || text[p] != '=') return std::nullopt;
    ++p;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])) != 0) ++p;
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return std::nullopt;
    // The value runs to the next quote of the same kind, so the other kind may appear inside it.
    const char q = text[p++];
    const std::size_t close = text.find(q, p);
    if (close == std::string::npos) return std::nullopt;
    // emplace keeps the first value if an attribute is repeated.
    attrs.emplace(std::move(name), text.substr(p, close - p));
    p = close + 1;
  }

  // A missing attribute and one that parse rejects both come out as nullopt, so a width of "100%"
  // counts as no width given.
  auto attr = [&](std::string_view n, auto parse) -> decltype(parse(std::string_view{})) {
    auto it = attrs.find(n);
    if (it == attrs.end()) return std::nullopt;
    return parse(std::string_view(it->second));
  };
  const auto w = attr("width", svgLength);
  const auto h = attr("height", svgLength);
  if (w && h) return std::pair{*w, *h};
  const auto vb = attr("viewBox", viewBoxSize);
  if (!vb) return std::nullopt;
  // One length given: the other follows the viewBox's proportions.
  if (w) return std::pair{*w, *w * vb->second / vb->first};
  // With height 50 and a 200 by 100 viewBox, the width is 50 * 200 / 100 = 100.
  if (h) return std::pair{*h * vb->first / vb->second, *h};
  return vb;
}

// --- wavLength ---------------------------------------------------------------------------

std::optional<double> wavLength(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const auto fileSize = fs::file_size(file, ec);
  if (ec) return std::nullopt;

  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12)) return std::nullopt;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;

  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFmt = false;
  // Chunks start after the 12-byte RIFF header. pos is wider than the 32-bit chunk sizes added to
  // it, so a huge size ends the loop instead of wrapping round.
  std::uintmax_t pos = 12;
  while (pos + 8 <= fileSize) {
    unsigned char h[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(h), 8)) return std::nullopt;
    const std::uint32_t size = le32(h + 4);
    const std::uintmax_t body = pos + 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > fileSize) return std::nullopt;
      unsigned char f[16];
      if (!in.read(reinterpret_cast<char*>(f), 16)) return std::nullopt;
      format = le16(f);
      channels = le16(f + 2);
      rate = le32(f + 4);
      bits = le16(f + 14);
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFmt) return std::nullopt;
      // PCM, IEEE float, or the extensible header that wraps them; compressed data has no
      // fixed bytes per sample.
      if (format != 1 && format != 3 && format != 0xfffe) return std::nullopt;
      // These values form the divisor below, so none may be zero, and bits / 8 is exact only for
      // whole bytes.
      if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0) return std::nullopt;
      // A truncated file plays what it holds.
      const std::uintmax_t bytes = std::min<std::uintmax_t>(size, fileSize - body);
      // 176400 bytes at 44100 Hz, 2 channels and 16 bits last 176400 / (44100 * 2 * 2) = 1 second.
      return static_cast<double>(bytes) / (static_cast<double>(rate) * channels * (bits / 8));
    }
    // A 5-byte chunk takes 6, so the next header is found at body + 6. Chunks of other kinds are
    // skipped this way unread.
    pos = body + size + (size & 1u);  // chunks are padded to an even length
  }
  return std::nullopt;
}

}  // namespace snack
