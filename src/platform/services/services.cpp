#include "platform/services/services.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/errors.hpp"
#include "platform/core/printable.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

// Stored settings are a handful of lines; anything far bigger is not ours.
constexpr std::size_t kMaxStoredBytes = 64 * 1024;
// A file of junk would otherwise give a warning per line.
constexpr std::size_t kMaxLineWarnings = 10;
// FILE.bad, FILE.bad.2 ... FILE.bad.9: each a file the game could not read whole.
constexpr int kMaxKeptCopies = 9;
constexpr std::string_view kTempInfix = ".tmp-";

bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool validKey(std::string_view k) { return !k.empty() && std::all_of(k.begin(), k.end(), isKeyChar); }

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string sysError(int err) { return std::error_code(err, std::generic_category()).message(); }

// Writes all of `data` to fd, through short writes and interrupted calls.
bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to `limit` bytes; false (errno set) on a read error.
bool readUpTo(int fd, std::string& out, std::size_t limit) {
  out.clear();
  char buf[8192];
  while (out.size() < limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a finished rename (or link) durable; a failure here loses nothing already written.
void syncFolder(const fs::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

fs::path withSuffix(const fs::path& file, std::string_view suffix) { return fs::path(file).concat(suffix); }

// Why a path under `file`'s folder cannot exist (ENOTDIR): the nearest ancestor that is not a folder.
std::string notAFolder(const fs::path& file) {
  std::error_code ec;
  for (fs::path p = file.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
    const auto st = fs::status(p, ec);
    if (fs::exists(st) && !fs::is_directory(st)) return "its folder " + p.string() + " is not a folder";
  }
  return "its folder is not a folder";
}

// An advisory lock held while it lives. Games without lock support (some network file systems)
// still write safely, only without the merge being exclusive.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    locked_ = r == 0;
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  int error() const { return error_; }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool locked_ = false;
};

// What a read of the file found.
struct Contents {
  enum class State { Absent, Read, Unreadable };
  State state = State::Absent;
  std::string problem;                    // Unreadable: why; Read: a problem with the whole file
  std::vector<std::string> lineProblems;  // "3: what: \"text\"", in line order
  std::map<std::string, int> values;
  bool dropsSomething = false;  // rewriting it from `values` would lose lines or bytes it holds
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  mode_t mode = 0;
};

// Why one line is not key=integer, or empty when it is.
std::string parseLine(std::string_view line, std::string& key, int& value) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return "expected key=integer";
  const std::string_view k = trim(line.substr(0, eq));
  const std::string_view v = trim(line.substr(eq + 1));
  if (!validKey(k) || v.empty()) return "expected key=integer";
  const auto [p, err] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (err == std::errc::result_out_of_range) return "integer out of range";
  if (err != std::errc() || p != v.data() + v.size()) return "expected key=integer";
  key = k;
  return {};
}

Contents readContents(const fs::path& file) {
  Contents out;
  // Non-blocking, so a FIFO in the file's place cannot hang the game.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return out;  // the first run: nothing stored yet
    out.state = Contents::State::Unreadable;
    out.problem = err == ENOTDIR ? notAFolder(file) : "cannot be read (" + sysError(err) + ")";
    return out;
  }
  struct stat st {};
  std::string text;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISREG(st.st_mode) && !readUpTo(fd, text, kMaxStoredBytes + 1))
    err = errno;
  ::close(fd);
  if (err != 0 || !S_ISREG(st.st_mode)) {
    out.state = Contents::State::Unreadable;
    out.problem = err != 0 ? "cannot be read (" + sysError(err) + ")" : "is not a regular file";
    return out;
  }
  out.state = Contents::State::Read;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mode = st.st_mode & 07777;

  if (text.size() > kMaxStoredBytes) {
    // Only whole lines of the part read count: the last one may go on beyond it.
    text.resize(kMaxStoredBytes);
    const auto nl = text.rfind('\n');
    text.resize(nl == std::string::npos ? 0 : nl + 1);
    out.problem = "is " + std::to_string(st.st_size) + " bytes, far more than stored settings take; only its first " +
                  std::to_string(kMaxStoredBytes) + " bytes are read";
    out.dropsSomething = true;
  }

  std::string_view rest(text);
  // Some editors start a text file with a byte-order mark; it is not part of the first line.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::size_t lineNo = 0;
  while (!rest.empty()) {
    ++lineNo;
    const auto end = std::min(rest.find('\n'), rest.size());
    const std::string_view raw = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::string_view line = trim(raw);
    if (line.empty()) continue;
    std::string key;
    int value = 0;
    if (const std::string why = parseLine(line, key, value); !why.empty()) {
      out.lineProblems.push_back(std::to_string(lineNo) + ": " + why + ": " + inQuotes(raw, 60));
      out.dropsSomething = true;
      continue;
    }
    out.values[std::move(key)] = value;
  }
  return out;
}

}  // namespace

// --- FileStoredInts ----------------------------------------------------------------------

FileStoredInts::FileStoredInts(fs::path file, std::function<void(const std::string&)> warn)
    : file_(std::move(file)), warn_(std::move(warn)) {
  // Read now, so what is wrong with the file is reported when the game starts.
  const Contents c = readContents(file_);
  values_ = c.values;
  const std::string name = "stored settings " + file_.string();
  if (c.state == Contents::State::Unreadable) {
    report(name + ": " + c.problem + "; values are kept for this run only");
    return;
  }
  if (!c.problem.empty()) report(name + ": " + c.problem);
  for (std::size_t i = 0; i < c.lineProblems.size() && i < kMaxLineWarnings; ++i)
    report(name + ":" + c.lineProblems[i] + " (skipped)");
  if (c.lineProblems.size() > kMaxLineWarnings)
    report(name + ": " + std::to_string(c.lineProblems.size() - kMaxLineWarnings) + " more lines cannot be read (skipped)");
}

void FileStoredInts::report(const std::string& text) const {
  if (warn_) warn_(text);
}

int FileStoredInts::get(const std::string& key, int fallback) {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void FileStoredInts::set(const std::string& key, int value) {
  if (!validKey(key)) {
    // A key with '=' or a line break would corrupt the file for every other key.
    report("stored settings " + file_.string() + ": key " + inQuotes(key) + " is not letters, digits and '_'; not stored");
    return;
  }
  if (auto it = values_.find(key); it != values_.end() && it->second == value) return;
  values_[key] = value;
  changed_[key] = value;
  dirty_ = true;
}

void FileStoredInts::flush() {
  if (!dirty_) return;
  // A failed write is tried again at the next set, with everything still unwritten.
  dirty_ = false;
  const std::string problem = save();
  if (problem.empty()) {
    changed_.clear();
    lastWriteProblem_.clear();
  } else if (problem != lastWriteProblem_) {
    // The value stays in memory: the game goes on with it, only the next run would lose it.
    lastWriteProblem_ = problem;
    report("stored settings " + file_.string() + ": cannot be written (" + problem + ")");
  }
}

FileStoredInts::~FileStoredInts() { flush(); }

std::string FileStoredInts::save() {
  const fs::path dir = folderOf(file_);
  std::error_code ec;
  if (file_.has_parent_path()) {
    fs::create_directories(dir, ec);
    if (ec) return dir.string() + ": " + ec.message();
  }
  // Read, merge and replace under the lock, so two games never write over each other's keys.
  const fs::path lockFile = withSuffix(file_, ".lock");
  const FileLock lock(lockFile);
  if (lock.error() != 0) return lockFile.string() + ": " + sysError(lock.error());
  if (lock.locked() && !tempsChecked_) removeStaleTemps();

  const Contents now = readContents(file_);
  if (now.state == Contents::State::Unreadable)
    return "it " + now.problem + ", and replacing it would lose what it holds";
  std::map<std::string, int> merged = now.values;
  for (const auto& [k, v] : changed_) merged[k] = v;
  if (now.dropsSomething) {
    if (std::string problem = keepOriginal(now.dev, now.ino); !problem.empty()) return problem;
  }

  std::string text;
  for (const auto& [k, v] : merged) text += k + "=" + std::to_string(v) + "\n";

  // A temp of this write's own: another game's write can never truncate or rename it.
  std::string tmp = withSuffix(file_, std::string(kTempInfix) + "XXXXXX").string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return tmp + ": " + sysError(errno);
  bool ok = true;
  int err = 0;
  auto check = [&](bool done) {
    if (ok && !done) {
      ok = false;
      err = errno;
    }
  };
  // The player's file keeps its permissions; a new one is the player's alone (mkostemp's 0600).
  if (now.state == Contents::State::Read) check(::fchmod(fd, now.mode) == 0);
  check(writeAll(fd, text));
  // The data must be on disk before the rename makes it the file, or a power cut
  // could leave an empty file in place of the old one.
  check(::fsync(fd) == 0);
  check(::close(fd) == 0);
  if (ok) check(::rename(tmp.c_str(), file_.c_str()) == 0);
  if (!ok) {
    ::unlink(tmp.c_str());
    return tmp + ": " + sysError(err);
  }
  syncFolder(dir);
  values_ = std::move(merged);  // what other games stored is now seen here too
  return {};
}

std::string FileStoredInts::keepOriginal(std::uint64_t device, std::uint64_t inode) {
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    const fs::path kept = withSuffix(file_, n == 1 ? ".bad" : ".bad." + std::to_string(n));
    struct stat st {};
    if (::lstat(kept.c_str(), &st) == 0) {
      // Kept already by a write that failed after it; another file there is not ours to replace.
      if (st.st_dev == device && st.st_ino == inode) return {};
      continue;
    }
    if (errno != ENOENT) return kept.string() + ": " + sysError(errno);
    // A second name for the very file: nothing is copied, and the rename then leaves it there.
    bool done = ::link(file_.c_str(), kept.c_str()) == 0;
    if (!done && errno == EEXIST) continue;
    if (!done && (errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP || errno == ENOSYS)) {
      // File systems without hard links (FAT on a memory card) get a copy.
      std::error_code ec;
      if (!fs::copy_file(file_, kept, fs::copy_options::none, ec)) return kept.string() + ": " + ec.message();
      const int fd = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
      done = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
      if (!done) return kept.string() + ": " + sysError(errno);
    }
    if (!done) return kept.string() + ": " + sysError(errno);
    report("stored settings " + file_.string() + ": kept the file as it was in " + kept.string() +
         ", since the lines it could not read are not written back");
    return {};
  }
  return "every name from " + withSuffix(file_, ".bad").string() + " to .bad." + std::to_string(kMaxKeptCopies) +
         " is taken, and the lines it could not read would be lost";
}

void FileStoredInts::removeStaleTemps() {
  // Under the lock no other game is writing, so a temp left now is from a game that stopped
  // in the middle of a write.
  tempsChecked_ = true;
  const std::string prefix = file_.filename().string() + std::string(kTempInfix);
  std::error_code ec;
  for (fs::directory_iterator it(folderOf(file_), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && it->is_regular_file(ec))
      ::unlink(it->path().c_str());
  }
}

// --- MemoryStoredInts --------------------------------------------------------------------

int MemoryStoredInts::get(const std::string& key, int fallback) {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

// --- Random ------------------------------------------------------------------------------

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly, which a [0, 1) draw would not.
  constexpr std::uint64_t kSteps = (1u << 24) - 1;
  const float u = static_cast<float>(gen_() >> 40) / static_cast<float>(kSteps);
  const float v = lo + (hi - lo) * u;
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

// --- Settings ----------------------------------------------------------------------------

namespace {

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// RFC 1123 host names (and dotted IPv4): labels of letters, digits and inner hyphens.
bool validHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const auto dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; })) return false;
    if (dot == host.size()) return true;
    start = dot + 1;
  }
}

bool validPort(std::string_view port) {
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int n = std::stoi(std::string(port));
  return n >= 1 && n <= 65535;
}

// The first character of `part` that is not an RFC 3986 path character (or one of `extra`),
// or a '%' without two hex digits; npos when there is none. The single quote, legal there, is
// left out: addresses go to the system's URL opener.
std::size_t badUrlChar(std::string_view part, std::string_view extra) {
  static constexpr std::string_view kAllowed = "-._~!$&()*+,;=:@";
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%') {
      if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return i;
      i += 2;
    } else if (!isAlnum(c) && kAllowed.find(c) == std::string_view::npos && extra.find(c) == std::string_view::npos) {
      return i;
    }
  }
  return std::string_view::npos;
}

// What keeps `v` from being an absolute http or https address, or empty when it is one.
// A host takes a path at most: the game appends its own path and query to it.
std::string urlProblem(std::string_view v, bool isPage) {
  std::string_view rest;
  if (v.starts_with("https://"))
    rest = v.substr(8);
  else if (v.starts_with("http://"))
    rest = v.substr(7);
  else
    return "it does not start with http:// or https://";
  const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  if (authority.find('@') != std::string_view::npos) return "a user name or password (...@) is not allowed";
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return "the host name is missing";
  if (!validHost(host)) return "the host name is not letters, digits, dots and inner hyphens";
  if (colon != std::string_view::npos && !validPort(authority.substr(colon + 1)))
    return "the port is not a number from 1 to 65535";
  rest.remove_prefix(authorityEnd);

  const auto queryAt = std::min(rest.find_first_of("?#"), rest.size());
  struct Part {
    const char* name;
    std::string_view text;
    std::string_view extra;
  };
  std::vector<Part> parts = {{"path", rest.substr(0, queryAt), "/"}};
  if (queryAt < rest.size()) {
    if (!isPage) return "a query (?) or fragment (#) is not allowed";
    std::string_view tail = rest.substr(queryAt);
    if (tail.front() == '?') {
      const auto hash = std::min(tail.find('#'), tail.size());
      parts.push_back({"query", tail.substr(1, hash - 1), "/?"});
      tail.remove_prefix(hash);
    }
    if (!tail.empty()) parts.push_back({"fragment", tail.substr(1), "/?"});
  }
  for (const Part& p : parts)
    if (const auto bad = badUrlChar(p.text, p.extra); bad != std::string_view::npos)
      return std::string(p.text[bad] == '%' ? "a '%' without two hex digits" : "the character " + inQuotes(p.text.substr(bad, 1))) +
             " is not allowed in the " + p.name;
  return {};
}

// A host is the start of addresses the game builds: the path and query are appended to it.
std::string checkedHost(const std::string& name, const std::string& value) {
  std::string v = value;
  while (v.size() > 1 && v.back() == '/') v.pop_back();
  if (const std::string problem = urlProblem(v, false); !problem.empty())
    throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not a web host: " + problem +
                    " (expected http:// or https://, a host name, an optional :port and path)");
  return v;
}

// A page is opened as it is given.
std::string checkedPage(const std::string& name, const std::string& value) {
  if (const std::string problem = urlProblem(value, true); !problem.empty())
    throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not a web address: " + problem +
                    " (expected http:// or https://, a host name, an optional :port, path and query)");
  return value;
}

}  // namespace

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

std::vector<std::pair<std::string, std::string>> Settings::all() const {
  return {{"storeHost", storeHost},     {"privacyHost", privacyHost}, {"packageId", packageId},
          {"developerId", developerId}, {"adGameId", adGameId},       {"socialPage1", socialPage1},
          {"socialPage2", socialPage2}, {"fontPath", fontPath}};
}

std::string percentEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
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

std::string lowerExt(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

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
      sprites_[p.stem().string()] = {size.first / kPixelsPerUnit, size.second / kPixelsPerUnit, p};
    }
    ec.clear();
  }
  for (fs::directory_iterator it(dir_ / "sounds", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_regular_file(ec) || lowerExt(p) != ".wav") continue;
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
  s = trim(s);
  float v = 0;
  const auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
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
  std::string text(256 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));

  std::size_t pos = 0;
  for (;;) {
    pos = text.find('<', pos);
    if (pos == std::string::npos) return std::nullopt;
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
    const char q = text[p++];
    const std::size_t close = text.find(q, p);
    if (close == std::string::npos) return std::nullopt;
    attrs.emplace(std::move(name), text.substr(p, close - p));
    p = close + 1;
  }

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
      if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0) return std::nullopt;
      // A truncated file plays what it holds.
      const std::uintmax_t bytes = std::min<std::uintmax_t>(size, fileSize - body);
      return static_cast<double>(bytes) / (static_cast<double>(rate) * channels * (bits / 8));
    }
    pos = body + size + (size & 1u);  // chunks are padded to an even length
  }
  return std::nullopt;
}

}  // namespace snack
