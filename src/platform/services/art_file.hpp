// What the game reads of an art file before any decoder sees it: its size from a PNG's header
// or an SVG's root element, checked against the caps, and the root element edited for a crop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace snack {

/// Art wider or taller than this many pixels is left out: decoded, a side this long is already
/// 64 MB of pixels, and nothing the game draws needs more.
inline constexpr int kMaxArtSide = 4096;
/// A PNG file larger than this is left out, unread.
inline constexpr std::uintmax_t kMaxPngBytes = 8u << 20;
/// An SVG file larger than this is left out, unread: parsing one takes many times its
/// bytes in memory, and a large backdrop is parsed in four bands at once.
inline constexpr std::uintmax_t kMaxSvgBytes = 2u << 20;
/// An SVG's root element is looked for in this much of its head, no further.
inline constexpr std::size_t kSvgHeadBytes = 256 * 1024;

/// An art file's size in pixels as its header or root element gives it, or what is wrong
/// with it ("its viewBox \"0 0 0 0\" has no area"). Neither: the file gives no size the game
/// can read (no width, height or viewBox; a relative length), and its drawing decides.
struct ArtSize {
  std::optional<std::pair<float, float>> pixels;
  std::string problem;  // empty: the art may be drawn
};

/// A PNG's size from its signature and IHDR chunk (the first 24 bytes of `head`).
ArtSize pngArtSize(std::string_view head);
/// An SVG's size from its root element's width and height, else its viewBox.
ArtSize svgArtSize(std::string_view text);
/// Either of the above by the file's extension (.svg, else PNG), the file's byte cap first;
/// reads no more of the file than the size needs.
ArtSize readArtSize(const std::filesystem::path& file);

/// One attribute of an SVG root element as written: `from` is the blank before its name,
/// `to` just past its closing quote.
struct SvgAttribute {
  std::string_view name, value;
  std::size_t from = 0, to = 0;
};
/// An SVG's root element: `open` is its '<', `close` its '>'.
struct SvgRoot {
  std::size_t open = 0, close = 0;
  bool selfClosing = false;
  std::vector<SvgAttribute> attributes;
  const SvgAttribute* find(std::string_view name) const;
};
/// The root element after at most a declaration, comments and a doctype, if it is an svg (with
/// or without a namespace prefix) and complete within `text`. A plain scan: no backtracking,
/// no recursion, whatever the length of a value.
std::optional<SvgRoot> findSvgRoot(std::string_view text);

/// A part of a picture in pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};
/// The drawing `svg` with its root's viewBox narrowed to `part` of it drawn at `whole` pixels,
/// and its size set to the part's: a rasteriser then draws only that part. Empty when the
/// drawing has no viewBox or size to narrow.
std::optional<std::string> narrowedSvg(std::string_view svg, std::pair<int, int> whole, PixelRect part);
/// The drawing in `file` narrowed so; empty, too, when the file cannot be read.
std::optional<std::string> croppedSvg(const std::filesystem::path& file, std::pair<int, int> whole, PixelRect part);

}  // namespace snack
