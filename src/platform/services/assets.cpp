#include "platform/services/assets.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/services/art_file.hpp"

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

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

AssetCatalogue::AssetCatalogue(const fs::path& assetDir) : dir_(assetDir) {
  std::error_code ec;
  // SVG wins over a PNG of the same name, whatever order the folder lists them in.
  for (const char* ext : {".png", ".svg"}) {
    for (fs::directory_iterator it(dir_ / "sprites", ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (!it->is_regular_file(ec) || lowerExt(p) != ext) continue;
      ArtSize art = readArtSize(p);
      // A size we cannot read still leaves the sprite usable, one unit square; so does art
      // left out for a fault, which the first frame that draws it reports.
      const auto size = art.pixels.value_or(std::pair{kPixelsPerUnit, kPixelsPerUnit});
      sprites_[p.stem().string()] = {size.first / kPixelsPerUnit, size.second / kPixelsPerUnit, p,
                                     std::move(art.problem)};
    }
    ec.clear();
  }
  for (fs::directory_iterator it(dir_ / "sounds", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = lowerExt(p);
    if (ext == ".wav")
      clips_[p.stem().string()] = {wavLength(p).value_or(0.0), p};
    else if (ext == ".ogg")  // long clips (the music) travel compressed
      clips_[p.stem().string()] = {oggLength(p).value_or(0.0), p};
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

std::string AssetCatalogue::spriteProblem(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? std::string() : it->second.problem;
}

std::optional<fs::path> AssetCatalogue::clipFile(const std::string& name) const {
  auto it = clips_.find(name);
  if (it == clips_.end() || it->second.file.empty()) return std::nullopt;
  return it->second.file;
}

void AssetCatalogue::addSprite(const std::string& name, float w, float h) { sprites_[name] = {w, h, {}, {}}; }

void AssetCatalogue::addClip(const std::string& name, double seconds) { clips_[name] = {seconds, {}}; }

std::optional<std::pair<float, float>> svgSize(const fs::path& file) { return readArtSize(file).pixels; }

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

// --- oggLength ---------------------------------------------------------------------------

std::optional<double> oggLength(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const auto fileSize = fs::file_size(file, ec);
  if (ec) return std::nullopt;

  // The first page carries the Vorbis identification header: its sample rate.
  unsigned char head[27 + 255 + 30];
  const auto headBytes = static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof head, fileSize));
  if (!in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headBytes))) return std::nullopt;
  if (headBytes < 27 || std::memcmp(head, "OggS", 4) != 0) return std::nullopt;
  const std::size_t body = 27u + head[26];
  if (body + 16 > headBytes || head[body] != 1 || std::memcmp(head + body + 1, "vorbis", 6) != 0) return std::nullopt;
  const std::uint32_t rate = le32(head + body + 12);
  if (rate == 0) return std::nullopt;

  // The last page's granule position is the stream's length in samples. Pages are at most
  // 65,307 bytes, so the last one starts within the file's last 64 KiB and a bit.
  const std::uintmax_t tailSize = std::min<std::uintmax_t>(fileSize, 65536 + 65307);
  std::string tail(static_cast<std::size_t>(tailSize), '\0');
  in.seekg(static_cast<std::streamoff>(fileSize - tailSize));
  if (!in.read(tail.data(), static_cast<std::streamsize>(tailSize))) return std::nullopt;
  for (std::size_t at = tail.rfind("OggS"); at != std::string::npos;) {
    if (at + 14 <= tail.size()) {
      std::uint64_t granule = 0;
      for (std::size_t i = 8; i-- > 0;) granule = granule << 8 | static_cast<unsigned char>(tail[at + 6 + i]);
      if (granule != ~std::uint64_t{0}) return static_cast<double>(granule) / rate;  // ~0: no packet ends there
    }
    if (at == 0) break;
    at = tail.rfind("OggS", at - 1);
  }
  return std::nullopt;
}

}  // namespace snack
