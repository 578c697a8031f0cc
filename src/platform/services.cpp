/*
 * Keeps the game's stored integers and settings, draws its random numbers, and measures its
 * sprites and sounds. Stored integers are read from a key=integer file on the first get or set,
 * changed in memory, and written back by flush(), which the destructor also calls. The asset
 * catalogue scans its folders once, in its constructor, with the PNG, SVG and WAV readers at hand
 * here, and later queries answer from its maps. Trouble takes three forms: the stored file reports
 * through a warning callback and carries on, a malformed web setting throws DataError, and the
 * size readers return nothing.
 */
#include "platform/services.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/errors.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

// Stored settings are a handful of lines; anything far bigger is not ours.
constexpr std::uintmax_t kMaxStoredBytes = 64 * 1024;

// The cast is needed because isalnum is undefined for a negative char, which any byte from 0x80 up
// is where char is signed.
bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// all_of is true for an empty range, so the empty key has to be refused separately.
bool validKey(std::string_view k) { return !k.empty() && std::all_of(k.begin(), k.end(), isKeyChar); }

// The result points into the caller's characters and must not outlive them. Counting '\r' as blank
// lets a file with CRLF line ends load.
std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Takes the error as an argument so that callers can save errno before later calls overwrite it.
std::string sysError(int err) { return std::error_code(err, std::generic_category()).message(); }

// Writes all of `data` to fd, through short writes and interrupted calls.
bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // write() may take only part of the data: if it accepts 60 of 100 bytes, p moves on by 60 and
    // the next turn offers the other 40.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal arrived before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      // errno is left as write() set it; save() reads it straight after.
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// --- FileStoredInts ----------------------------------------------------------------------

FileStoredInts::FileStoredInts(fs::path file, std::function<void(const std::string&)> warn)
    : file_(std::move(file)), warn_(std::move(warn)) {}

// The fallback is returned but not remembered, so asking for a missing key neither adds it nor
// causes a write.
int FileStoredInts::get(const std::string& key, int fallback) {
  load();
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void FileStoredInts::set(const std::string& key, int value) {
  load();
  if (!validKey(key)) {
    // A key with '=' or a line break would corrupt the file for every other key.
    if (warn_)
      warn_("stored settings " + file_.string() + ": key \"" + key +
            "\" is not letters, digits and '_'; not stored");
    return;
  }
  // Setting the value already held causes no write. A new key gets past this test even when its
  // value is 0.
  if (auto it = values_.find(key); it != values_.end() && it->second == value && !dirty_) return;
  values_[key] = value;
  dirty_ = true;
}

void FileStoredInts::flush() {
  if (!dirty_) return;
  // Cleared before the write, so a failed save warns once and is not repeated by the next flush()
  // or the destructor; a later set() with a different value marks the data again.
  dirty_ = false;
  save();
}

// The flush may call warn_, so whatever that callback uses has to outlive this object.
FileStoredInts::~FileStoredInts() { flush(); }

void FileStoredInts::load() {
  if (loaded_) return;
  // Set before reading, so a file that cannot be used is tried, and warned about, only once.
  loaded_ = true;
  auto giveUp = [&](const std::string& why) {
    values_.clear();
    if (warn_) warn_("stored settings " + file_.string() + ": " + why + "; starting from defaults");
  };

  std::error_code ec;
  const auto st = fs::status(file_, ec);
  // Tested before ec, because status() may set ec for a missing file too, and the first run should
  // give no warning.
  if (st.type() == fs::file_type::not_found) return;  // the first run: nothing stored yet
  if (ec) return giveUp("cannot be read (" + ec.message() + ")");
  // status() follows symbolic links, so a link to a regular file is accepted while a folder or a
  // pipe is not.
  if (st.type() != fs::file_type::regular) return giveUp("is not a regular file");
  const auto size = fs::file_size(file_, ec);
  if (ec) return giveUp("cannot be read (" + ec.message() + ")");
  // Checked before the text is read, so an oversized file never gets into memory.
  if (size > kMaxStoredBytes) return giveUp("is too large (" + std::to_string(size) + " bytes)");

  std::ifstream in(file_, std::ios::binary);
  if (!in) return giveUp("cannot be read (" + sysError(errno) + ")");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return giveUp("cannot be read (" + sysError(errno) + ")");

  // Lines are gathered in a local map and moved into values_ only after the last one parses. One
  // bad line therefore drops the whole file rather than leaving half of it in use.
  std::map<std::string, int> read;
  std::size_t lineNo = 0, pos = 0;
  while (pos < text.size()) {
    ++lineNo;
    std::size_t end = text.find('\n', pos);
    // A last line without a line break ends at the end of the text; pos then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    // Blank lines are allowed, and they still count towards the line number in a warning.
    if (line.empty()) continue;
    const auto where = "line " + std::to_string(lineNo) + ": ";
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return giveUp(where + "expected key=integer");
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view val = trim(line.substr(eq + 1));
    if (!validKey(key) || val.empty()) return giveUp(where + "expected key=integer");
    int v = 0;
    // from_chars takes a minus sign but no plus sign, and stops at the first character that does
    // not fit. For "12x" it stops at the x, so p falls short of the end and the line is refused.
    const auto [p, err] = std::from_chars(val.data(), val.data() + val.size(), v);
    if (err == std::errc::result_out_of_range) return giveUp(where + "integer out of range");
    if (err != std::errc() || p != val.data() + val.size()) return giveUp(where + "expected key=integer");
    // When a key appears twice, the later line wins.
    read[std::string(key)] = v;
  }
  values_ = std::move(read);
}

// Writes a temporary file, syncs it and renames it over the real one, so a failure before the
// rename leaves the old file as it was.
void FileStoredInts::save() {
  // The temporary file sits beside the real one because a rename cannot cross file systems.
  const fs::path tmp = fs::path(file_).concat(".tmp");
  auto fail = [&](const std::string& why) {
    // The value stays in memory: the game goes on with it, only the next run loses it.
    if (warn_) warn_("stored settings " + file_.string() + ": cannot be written (" + why + ")");
  };

  std::error_code ec;
  if (file_.has_parent_path()) {
    // A folder that already exists is not an error here.
    fs::create_directories(file_.parent_path(), ec);
    if (ec) return fail(ec.message());
  }

  std::string text;
  // Produces the form load() parses, such as "coins=12", one to a line and sorted by key because
  // values_ is a map.
  for (const auto& [k, v] : values_) text += k + "=" + std::to_string(v) + "\n";

  // O_TRUNC discards whatever an interrupted earlier save left in the temporary file.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(tmp.string() + ": " + sysError(errno));
  bool ok = writeAll(fd, text);
  // Saved now, since the close() and unlink() below can change errno.
  int err = ok ? 0 : errno;
  // The data must be on disk before the rename makes it the file, or a power cut
  // could leave an empty file in place of the old one.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed whether or not the write worked, but an error from close() counts
  // only if nothing failed earlier, so the first cause is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(tmp.string() + ": " + sysError(err));
  }
  // On POSIX the rename replaces an existing file in one step: a reader finds either the old
  // contents or the new.
  fs::rename(tmp, file_, ec);
  if (ec) {
    ::unlink(tmp.c_str());
    return fail(ec.message());
  }
  // Makes the rename itself durable; a failure here loses nothing already written.
  const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// --- MemoryStoredInts --------------------------------------------------------------------

int MemoryStoredInts::get(const std::string& key, int fallback) {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

// --- Random ------------------------------------------------------------------------------

int Random::range(int lo, int hi) {
  // hi itself is never drawn: range(0, 3) gives 0, 1 or 2. An empty or reversed range returns lo
  // without advancing the generator, and the test also keeps hi - 1 from overflowing.
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly, which a [0, 1) draw would not.
  constexpr std::uint64_t kSteps = (1u << 24) - 1;
  // All 24 bits fit a float exactly. For range(2, 6), a draw of 0 gives u = 0 and the result 2,
  // and a draw of 16777215 gives u = 1 and the result 6.
  const float u = static_cast<float>(gen_() >> 40) / static_cast<float>(kSteps);
  const float v = lo + (hi - lo) * u;
  // Rounding in the line above could step just past an end. Taking min and max first keeps the
  // clamp valid when lo is greater than hi.
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

// --- Settings ----------------------------------------------------------------------------

namespace {

// The comparison is case-sensitive, so a scheme in capitals is refused.
bool hasScheme(const std::string& v) { return v.starts_with("https://") || v.starts_with("http://"); }

bool hasUnsafeUrlChar(const std::string& v, bool allowQuery) {
  for (char c : v) {
    const auto u = static_cast<unsigned char>(c);
    // Up to 0x20 covers the space and the control characters. Bytes from 0x80 up pass, so UTF-8
    // text is accepted.
    if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`')
      return true;
    if (!allowQuery && (c == '?' || c == '#')) return true;
  }
  return false;
}

// Call only after hasScheme() has passed: without "://" in the text, find() would give npos and
// start would be meaningless. If a third slash follows the scheme's two, start and end coincide,
// the host is empty and the answer is false.
bool hasAuthority(const std::string& v) {
  const auto start = v.find("://") + 3;
  const auto end = v.find('/', start);
  return (end == std::string::npos ? v.size() : end) > start;
}

// A host is the start of addresses the game builds: the path and query are appended to it.
std::string checkedHost(const std::string& name, const std::string& value) {
  // Trailing slashes are dropped before the checks. A value that is nothing but a scheme loses its
  // slashes too, and hasScheme() then refuses it.
  std::string v = value;
  while (v.size() > 1 && v.back() == '/') v.pop_back();
  if (!hasScheme(v) || hasUnsafeUrlChar(v, false) || !hasAuthority(v))
    throw DataError(
        "setting " + name + ": \"" + value +
        "\" is not a web host (expected https://... or http://..., without spaces, quotes, '?' or '#')");
  return v;
}

// A page is opened as it is given.
std::string checkedPage(const std::string& name, const std::string& value) {
  if (!hasScheme(value) || hasUnsafeUrlChar(value, true) || !hasAuthority(value))
    throw DataError("setting " + name + ": \"" + value +
                    "\" is not a web address (expected https://... or http://..., without spaces or quotes)");
  return value;
}

}  // namespace

// False means the name is unknown. A malformed address throws from the check, before the
// assignment, so the setting keeps its earlier value.
bool Settings::set(const std::string& name, const std::string& value) {
  if (name == "storeHost")
    storeHost = checkedHost(name, value);
  else if (name == "privacyHost")
    privacyHost = checkedHost(name, value);
  else if (name == "packageId")
    packageId = value;
  else if (name == "developerId")
    developerId = value;
  else if (name == "adGameId")
    adGameId = value;
  else if (name == "socialPage1")
    socialPage1 = checkedPage(name, value);
  else if (name == "socialPage2")
    socialPage2 = checkedPage(name, value);
  else if (name == "fontPath")
    fontPath = value;
  else
    return false;
  return true;
}

// Lists the same names that set() accepts; a new setting has to be added in both places.
std::vector<std::pair<std::string, std::string>> Settings::all() const {
  return {{"storeHost", storeHost},     {"privacyHost", privacyHost}, {"packageId", packageId},
          {"developerId", developerId}, {"adGameId", adGameId},       {"socialPage1", socialPage1},
          {"socialPage2", socialPage2}, {"fontPath", fontPath}};
}

// Works byte by byte, so "a b" becomes "a%20b" and a two-byte UTF-8 character becomes two escapes.
std::string percentEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three characters for each byte is the worst case, so the string never has to grow in the loop.
  out.reserve(value.size() * 3);
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

// --- AssetCatalogue ----------------------------------------------------------------------

namespace {

// The dot is kept, so "A.PNG" gives ".png", the form the catalogue compares with.
std::string lowerExt(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// PNG stores its numbers high byte first and WAV low byte first, hence the two families of
// readers. Widening before the shift keeps a top byte of 0x80 or more from overflowing a signed
// int.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::optional<std::pair<float, float>> pngSize(const fs::path& file) {
  static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> h{};
  // A PNG opens with 8 signature bytes, then the first chunk's length and type, then width at
  // offset 16 and height at 20, so 24 bytes are enough. A shorter file fails the read.
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  if (std::memcmp(h.data(), kSig, 8) != 0 || std::memcmp(h.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const std::uint32_t w = be32(h.data() + 16), ht = be32(h.data() + 20);
  // PNG limits both dimensions to 2^31 - 1 and forbids zero.
  if (w == 0 || ht == 0 || w > 0x7fffffffu || ht > 0x7fffffffu) return std::nullopt;
  return std::pair{static_cast<float>(w), static_cast<float>(ht)};
}

}  // namespace

AssetCatalogue::AssetCatalogue(const fs::path& assetDir) : dir_(assetDir) {
  std::error_code ec;
  // SVG wins over a PNG of the same name, whatever order the folder lists them in.
  for (const char* ext : {".png", ".svg"}) {
    // The PNG pass runs first and the SVG pass overwrites entries with the same stem. A missing
    // folder sets ec, which leaves the loop unentered instead of throwing.
    for (fs::directory_iterator it(dir_ / "sprites", ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (!it->is_regular_file(ec) || lowerExt(p) != ext) continue;
      auto px = std::string_view(ext) == ".svg" ? svgSize(p) : pngSize(p);
      // A size we cannot read still leaves the sprite usable, one unit square.
      const auto size = px.value_or(std::pair{kPixelsPerUnit, kPixelsPerUnit});
      // The catalogue keeps sizes in units, not pixels, under the file name without its extension.
      sprites_[p.stem().string()] = {size.first / kPixelsPerUnit, size.second / kPixelsPerUnit, p};
    }
    ec.clear();
  }
  for (fs::directory_iterator it(dir_ / "sounds", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_regular_file(ec) || lowerExt(p) != ".wav") continue;
    // A sound whose length cannot be read stays listed, with a length of 0 seconds.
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
  // An entry made by addSprite() has a size but no file, so spriteSize() answers for it and this
  // does not.
  if (it == sprites_.end() || it->second.file.empty()) return std::nullopt;
  return it->second.file;
}

std::optional<fs::path> AssetCatalogue::clipFile(const std::string& name) const {
  auto it = clips_.find(name);
  if (it == clips_.end() || it->second.file.empty()) return std::nullopt;
  return it->second.file;
}

// Replaces any entry of the same name, including the file it had.
void AssetCatalogue::addSprite(const std::string& name, float w, float h) { sprites_[name] = {w, h, {}}; }

void AssetCatalogue::addClip(const std::string& name, double seconds) { clips_[name] = {seconds, {}}; }

// --- svgSize -----------------------------------------------------------------------------

namespace {

// Reads an SVG length in pixels: unitless, px, or an absolute unit at the usual 96 per inch.
// Relative lengths (%, em) give nothing, so the caller falls back to the viewBox.
std::optional<float> svgLength(std::string_view s) {
  s = trim(s);
  float v = 0;
  // The number ends where from_chars stops and the rest is the unit: "72pt" gives 72 and "pt",
  // which is 72 * 96 / 72 = 96 pixels.
  const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which the isfinite() test turns away.
  if (err != std::errc() || !std::isfinite(v) || v <= 0) return std::nullopt;
  const std::string_view unit = trim(std::string_view(p, static_cast<std::size_t>(s.data() + s.size() - p)));
  if (unit.empty() || unit == "px") return v;
  if (unit == "pt") return v * 96.0f / 72.0f;
  if (unit == "pc") return v * 16.0f;
  if (unit == "in") return v * 96.0f;
  if (unit == "cm") return v * 96.0f / 2.54f;
  if (unit == "mm") return v * 96.0f / 25.4f;
  return std::nullopt;
}

std::optional<std::pair<float, float>> viewBoxSize(std::string_view s) {
  std::array<float, 4> n{};
  // The four numbers are min-x, min-y, width and height, parted by spaces or commas. "0 0 200 100"
  // gives 200 by 100; the first two must parse but are otherwise unused.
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
  // Only the first 256 KB are searched; a start tag that does not end within them gives no size.
  std::string text(256 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));

  std::size_t pos = 0;
  for (;;) {
    pos = text.find('<', pos);
    if (pos == std::string::npos) return std::nullopt;
    // Has to come before the "<!" case, which would match a comment as well and could end it at a
    // '>' inside its text.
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
      // A '>' inside the brackets closes a declaration of the subset, not the doctype, so it
      // counts only at depth 0.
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
  // Returns its argument unchanged when no name starts there; the attribute loop relies on that to
  // detect malformed text.
  auto nameEnd = [&](std::size_t from) {
    while (from < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[from])) != 0 || text[from] == ':' ||
            text[from] == '-' || text[from] == '_' || text[from] == '.'))
      ++from;
    return from;
  };
  const std::size_t ne = nameEnd(p);
  std::string_view root(text.data() + p, ne - p);
  // Drops a namespace prefix, so "svg:svg" is accepted as "svg".
  if (const auto colon = root.rfind(':'); colon != std::string_view::npos) root.remove_prefix(colon + 1);
  if (root != "svg") return std::nullopt;
  p = ne;

  // std::less<> lets attr() look up a string_view without building a string.
  std::map<std::string, std::string, std::less<>> attrs;
  for (;;) {
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])) != 0) ++p;
    if (p >= text.size()) return std::nullopt;
    // The start tag ends here, so nothing inside the drawing is parsed.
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
    const char q = text[p++];
    // The value runs to the same kind of quote that opened it, so the other kind may appear
    // inside.
    const std::size_t close = text.find(q, p);
    if (close == std::string::npos) return std::nullopt;
    // emplace() keeps the first value if an attribute is repeated.
    attrs.emplace(std::move(name), text.substr(p, close - p));
    p = close + 1;
  }

  // An absent attribute and one that does not parse both give nothing, so the fallbacks below
  // treat them alike.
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
  // With a height of 50 and a viewBox of 200 by 100, the width is 50 * 200 / 100 = 100.
  if (h) return std::pair{*h * vb->first / vb->second, *h};
  // Neither length was usable, as with width="100%", so the viewBox's own size is taken as pixels.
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
  std::uintmax_t pos = 12;
  // Walks the chunks, each an 8-byte header of type and size followed by its body, until the data
  // chunk gives the length.
  while (pos + 8 <= fileSize) {
    unsigned char h[8];
    // Seeks each time, because reading a format chunk leaves the stream part of the way through
    // that chunk.
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(h), 8)) return std::nullopt;
    const std::uint32_t size = le32(h + 4);
    // Held in a wider type than the 32-bit size, so adding the two does not wrap.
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
      // The length needs the rate and the sample size, so a data chunk that comes before the
      // format cannot be measured.
      if (!haveFmt) return std::nullopt;
      // PCM, IEEE float, or the extensible header that wraps them; compressed data has no
      // fixed bytes per sample.
      if (format != 1 && format != 3 && format != 0xfffe) return std::nullopt;
      // Zeros would divide by zero below, and a sample has to fill whole bytes.
      if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0) return std::nullopt;
      // A truncated file plays what it holds.
      const std::uintmax_t bytes = std::min<std::uintmax_t>(size, fileSize - body);
      // For example, 88200 bytes at 44100 Hz, one channel and 16 bits last 88200 / (44100 * 1 * 2)
      // = 1 second.
      return static_cast<double>(bytes) / (static_cast<double>(rate) * channels * (bits / 8));
    }
    // A chunk of 5 bytes moves on by 6. Even an empty chunk advances past its header, so the walk
    // always ends.
    pos = body + size + (size & 1u);  // chunks are padded to an even length
  }
  return std::nullopt;
}

}  // namespace snack
