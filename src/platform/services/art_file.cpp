#include "platform/services/art_file.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/printable.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string pixelsText(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", static_cast<double>(v));
  return s;
}

// Too large for the caps, or the size itself.
ArtSize capped(float w, float h) {
  constexpr auto most = static_cast<float>(kMaxArtSide);
  if (w <= most && h <= most) return {std::pair{w, h}, {}};
  return {std::nullopt, "it is " + pixelsText(w) + " x " + pixelsText(h) + " pixels, more than " +
                            std::to_string(kMaxArtSide) + " x " + std::to_string(kMaxArtSide)};
}

// An SVG length in pixels: unitless, px, or an absolute unit at the usual 96 per inch. A
// relative length (%, em) or an unknown unit gives nothing, so the caller falls back to the
// viewBox; a number that is none, or not above 0, is a fault of the file.
struct Length {
  std::optional<float> px;
  bool bad = false;
};
Length svgLength(std::string_view s) {
  s = trimBlanks(s);
  if (s.starts_with('+')) s.remove_prefix(1);
  // A keyword (auto) leaves the size to the viewBox; "nan" and "inf" are numbers here.
  const bool word = !s.empty() && std::isalpha(static_cast<unsigned char>(s.front())) != 0;
  float v = 0;
  const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (word && err == std::errc::invalid_argument) return {};
  if (err != std::errc() || !std::isfinite(v) || v <= 0) return {std::nullopt, true};
  const std::string_view unit = trimBlanks(std::string_view(p, static_cast<std::size_t>(s.data() + s.size() - p)));
  if (unit.empty() || unit == "px") return {v};
  if (unit == "pt") return {v * 96.0f / 72.0f};
  if (unit == "pc") return {v * 16.0f};
  if (unit == "in") return {v * 96.0f};
  if (unit == "cm") return {v * 96.0f / 2.54f};
  if (unit == "mm") return {v * 96.0f / 25.4f};
  return {};
}

// A viewBox's four numbers, blanks or commas between them.
std::optional<std::array<float, 4>> viewBoxNumbers(std::string_view s) {
  std::array<float, 4> n{};
  for (float& x : n) {
    while (!s.empty() && (blank(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.starts_with('+')) s.remove_prefix(1);
    const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (err != std::errc() || !std::isfinite(x)) return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  }
  return n;
}

}  // namespace

// --- the root element ----------------------------------------------------------------------

const SvgAttribute* SvgRoot::find(std::string_view name) const {
  for (const SvgAttribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

std::optional<SvgRoot> findSvgRoot(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  std::size_t pos = 0;
  for (;;) {
    pos = text.find('<', pos);
    if (pos == npos) return std::nullopt;
    const std::string_view at = text.substr(pos);
    if (at.starts_with("<!--")) {
      pos = text.find("-->", pos + 4);
      if (pos == npos) return std::nullopt;
      pos += 3;
    } else if (at.starts_with("<?")) {
      pos = text.find("?>", pos + 2);
      if (pos == npos) return std::nullopt;
      pos += 2;
    } else if (at.starts_with("<!")) {
      // A doctype may carry an internal subset in brackets.
      std::size_t p = pos + 2;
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

  SvgRoot root;
  root.open = pos;
  auto nameEnd = [&](std::size_t from) {
    while (from < text.size() && (std::isalnum(static_cast<unsigned char>(text[from])) != 0 || text[from] == ':' ||
                                  text[from] == '-' || text[from] == '_' || text[from] == '.'))
      ++from;
    return from;
  };
  std::size_t p = pos + 1;
  const std::size_t ne = nameEnd(p);
  std::string_view name = text.substr(p, ne - p);
  if (const auto colon = name.rfind(':'); colon != npos) name.remove_prefix(colon + 1);
  if (name != "svg") return std::nullopt;
  p = ne;
  for (;;) {
    const std::size_t before = p;
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size()) return std::nullopt;
    if (text[p] == '>' || text.substr(p).starts_with("/>")) {
      root.selfClosing = text[p] == '/';
      root.close = root.selfClosing ? p + 1 : p;
      return root;
    }
    const std::size_t an = nameEnd(p);
    if (an == p) return std::nullopt;
    SvgAttribute a;
    a.from = p > before ? p - 1 : p;
    a.name = text.substr(p, an - p);
    p = an;
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || text[p] != '=') return std::nullopt;
    ++p;
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return std::nullopt;
    const char q = text[p++];
    const std::size_t close = text.find(q, p);
    if (close == npos) return std::nullopt;
    a.value = text.substr(p, close - p);
    a.to = close + 1;
    p = close + 1;
    root.attributes.push_back(a);
  }
}

// --- sizes ---------------------------------------------------------------------------------

ArtSize pngArtSize(std::string_view head) {
  static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (head.size() < 24 || std::memcmp(head.data(), kSig, 8) != 0 || head.substr(12, 4) != "IHDR")
    return {std::nullopt, "it has no PNG header"};
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  const std::uint32_t w = be32(h + 16), ht = be32(h + 20);
  if (w == 0 || ht == 0)
    return {std::nullopt, "its PNG header gives a size of " + std::to_string(w) + " x " + std::to_string(ht)};
  return capped(static_cast<float>(w), static_cast<float>(ht));
}

ArtSize svgArtSize(std::string_view text) {
  const auto root = findSvgRoot(text);
  if (!root) return {};
  auto quoted = [](const SvgAttribute& a) { return inQuotes(a.value); };
  std::optional<float> len[2];
  const char* names[2] = {"width", "height"};
  for (int i = 0; i < 2; ++i) {
    const SvgAttribute* a = root->find(names[i]);
    if (!a) continue;
    const Length l = svgLength(a->value);
    if (l.bad) return {std::nullopt, std::string("its ") + names[i] + " " + quoted(*a) + " is not a length above 0"};
    len[i] = l.px;
  }
  std::optional<std::pair<float, float>> box;
  if (const SvgAttribute* a = root->find("viewBox")) {
    const auto n = viewBoxNumbers(a->value);
    if (!n) return {std::nullopt, "its viewBox " + quoted(*a) + " is not four numbers"};
    if (!((*n)[2] > 0 && (*n)[3] > 0)) return {std::nullopt, "its viewBox " + quoted(*a) + " has no area"};
    box = std::pair{(*n)[2], (*n)[3]};
  }
  const auto &w = len[0], &h = len[1];
  if (w && h) return capped(*w, *h);
  if (!box) return {};
  // One length given: the other follows the viewBox's proportions.
  if (w) return capped(*w, *w * box->second / box->first);
  if (h) return capped(*h * box->first / box->second, *h);
  return capped(box->first, box->second);
}

ArtSize readArtSize(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool svg = ext == ".svg";
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (ec) return {};
  const std::uintmax_t most = svg ? kMaxSvgBytes : kMaxPngBytes;
  if (bytes > most)
    return {std::nullopt, "its file is " + std::to_string(bytes) + " bytes, more than " + std::to_string(most)};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  if (!svg) {
    char head[24];
    in.read(head, sizeof head);
    return pngArtSize(std::string_view(head, static_cast<std::size_t>(in.gcount())));
  }
  // An SVG's root element comes after at most a declaration, comments and a doctype, within
  // its first 256 KiB: read a little at a time until it is complete, as it mostly is in the
  // first few hundred bytes (twice as much each time, so a long head is scanned twice at most).
  std::string head;
  for (std::size_t want = 4096; in && head.size() < kSvgHeadBytes; want *= 2) {
    const std::size_t had = head.size();
    head.resize(std::min(want, kSvgHeadBytes));
    in.read(head.data() + had, static_cast<std::streamsize>(head.size() - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    if (findSvgRoot(head)) break;
  }
  return svgArtSize(head);
}

// --- the crop ------------------------------------------------------------------------------

std::optional<std::string> narrowedSvg(std::string_view svg, std::pair<int, int> whole, PixelRect part) {
  if (whole.first <= 0 || whole.second <= 0 || part.w <= 0 || part.h <= 0) return std::nullopt;
  const auto root = findSvgRoot(svg);
  if (!root || root->selfClosing) return std::nullopt;
  // The area the drawing covers: its viewBox, else its width and height (their digits).
  auto number = [](std::string_view s) -> std::optional<double> {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc{} ? std::optional(v) : std::nullopt;
  };
  auto digits = [&](std::string_view v) { return number(v.substr(0, v.find_first_not_of("0123456789."))); };
  std::optional<double> w, h;
  std::vector<double> box;
  for (const SvgAttribute& a : root->attributes) {
    if (a.name == "viewBox") {
      box.clear();
      std::string_view v = a.value;
      while (!v.empty()) {
        const auto start = v.find_first_not_of(" \t\r\n,");
        if (start == std::string_view::npos) break;
        v.remove_prefix(start);
        const auto end = std::min(v.find_first_of(" \t\r\n,"), v.size());
        if (const auto d = number(v.substr(0, end))) box.push_back(*d);
        v.remove_prefix(end);
      }
    } else if (a.name == "width") {
      w = digits(a.value);
    } else if (a.name == "height") {
      h = digits(a.value);
    }
  }
  if (box.size() != 4) {
    if (!w || !h) return std::nullopt;
    box = {0, 0, *w, *h};
  }
  if (!(box[2] > 0 && box[3] > 0 && std::isfinite(box[2]) && std::isfinite(box[3]))) return std::nullopt;
  const double sx = box[2] / whole.first, sy = box[3] / whole.second;
  const double vx = box[0] + part.x * sx, vy = box[1] + part.y * sy;
  if (!std::isfinite(vx) || !std::isfinite(vy)) return std::nullopt;
  const char* form = " width=\"%d\" height=\"%d\" viewBox=\"%.6f %.6f %.6f %.6f\" preserveAspectRatio=\"none\"";
  const int n = std::snprintf(nullptr, 0, form, part.w, part.h, vx, vy, part.w * sx, part.h * sy);
  if (n < 0) return std::nullopt;
  std::string attrs(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(attrs.data(), attrs.size(), form, part.w, part.h, vx, vy, part.w * sx, part.h * sy);
  attrs.resize(static_cast<std::size_t>(n));
  // The root as it was, less the attributes the part sets.
  std::string out(svg.substr(0, root->open));
  std::size_t from = root->open;
  for (const SvgAttribute& a : root->attributes) {
    if (a.name != "width" && a.name != "height" && a.name != "viewBox" && a.name != "preserveAspectRatio") continue;
    out += svg.substr(from, a.from - from);
    from = a.to;
    // The next attribute may follow this one's quote with no blank of its own: it keeps one, so
    // it never runs into the element's name ("<svg" + "h=..." is no root).
    if (from < svg.size() && !blank(svg[from]) && svg[from] != '>' && svg[from] != '/') out += ' ';
  }
  out += svg.substr(from, root->close - from);
  out += attrs;
  out += svg.substr(root->close);
  return out;
}

std::optional<std::string> croppedSvg(const fs::path& file, std::pair<int, int> whole, PixelRect part) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return narrowedSvg(svg, whole, part);
}

}  // namespace snack
