#include "platform/services/stored_ints.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/core/printable.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

// Stored settings are a handful of lines; anything far bigger is not ours.
constexpr std::size_t kMaxStoredBytes = 1024 * 1024;
// A key=integer line is short: a longer one is junk, however it starts.
constexpr std::size_t kMaxLineBytes = 4096;
// A file of junk would otherwise give a warning per line.
constexpr std::size_t kMaxLineWarnings = 10;
// FILE.bad, FILE.bad.2 ... FILE.bad.9: each a file the game could not read whole.
constexpr int kMaxKeptCopies = 9;
constexpr std::string_view kTempInfix = ".tmp-";

bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool validKey(std::string_view k) { return !k.empty() && std::all_of(k.begin(), k.end(), isKeyChar); }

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
  const std::string_view k = trimBlanks(line.substr(0, eq));
  const std::string_view v = trimBlanks(line.substr(eq + 1));
  if (!validKey(k) || v.empty()) return "expected key=integer";
  const auto [p, err] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (err == std::errc::result_out_of_range) return "integer out of range";
  if (err != std::errc() || p != v.data() + v.size()) return "expected key=integer";
  key = k;
  return {};
}

// Appends code point `c` as UTF-8.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text saved as UTF-16 (some editors' "Unicode"), after its byte-order mark, as UTF-8. A lone
// surrogate or an odd last byte becomes U+FFFD, so its line is reported rather than misread.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  constexpr char32_t kReplacement = 0xFFFD;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    appendUtf8(out, u >= 0xD800 && u < 0xE000 ? kReplacement : u);
  }
  if (i < bytes.size()) appendUtf8(out, kReplacement);
  return out;
}

// The file's text as UTF-8: UTF-16 with its byte-order mark converted, UTF-8's mark dropped.
std::string_view asUtf8(std::string_view bytes, std::string& converted) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    converted = fromUtf16(bytes.substr(2), bytes[0] == '\xFE');
    return converted;
  }
  // Some editors start a text file with a byte-order mark; it is not part of the first line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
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

  const bool cut = text.size() > kMaxStoredBytes;
  if (cut) {
    text.resize(kMaxStoredBytes);
    out.problem = "is " + std::to_string(st.st_size) + " bytes, far more than stored settings take; only its first " +
                  std::to_string(kMaxStoredBytes) + " bytes are read";
    out.dropsSomething = true;
  }
  std::string converted;
  std::string_view rest = asUtf8(text, converted);
  // Only whole lines of the part read count: the last one may go on beyond it.
  if (cut) rest = rest.substr(0, rest.find_last_of("\r\n") + 1);

  std::size_t lineNo = 0;
  while (!rest.empty()) {
    ++lineNo;
    // A line ends at LF, CR LF or a lone CR (as old Mac editors save).
    const auto end = std::min(rest.find_first_of("\r\n"), rest.size());
    const std::string_view raw = rest.substr(0, end);
    const bool crlf = rest.substr(end).starts_with("\r\n");
    rest.remove_prefix(std::min(end + (crlf ? 2 : 1), rest.size()));
    const std::string_view line = trimBlanks(raw);
    if (line.empty()) continue;
    std::string key;
    int value = 0;
    const std::string why = raw.size() > kMaxLineBytes ? "longer than " + std::to_string(kMaxLineBytes) + " bytes"
                                                       : parseLine(line, key, value);
    if (!why.empty()) {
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

bool FileStoredInts::refused(const std::string& key) const {
  if (validKey(key)) return false;
  // A key with '=' or a line break would corrupt the file for every other key.
  report("stored settings " + file_.string() + ": key " + inQuotes(key) + " is not letters, digits and '_'; not stored");
  return true;
}

void FileStoredInts::set(const std::string& key, int value) {
  if (refused(key)) return;
  if (auto it = values_.find(key); it != values_.end() && it->second == value) return;
  values_[key] = value;
  changed_[key].then({value, 0});
}

void FileStoredInts::add(const std::string& key, int delta) {
  if (delta == 0 || refused(key)) return;
  values_[key] = addWithin(get(key, 0), delta);
  changed_[key].then({std::nullopt, delta});
}

// What the writer has to say, and the keys other games stored, reach the game here.
void FileStoredInts::takeNews() {
  std::vector<std::string> problems;
  {
    const std::lock_guard lock(mutex_);
    problems.swap(problems_);
    if (hasWritten_) {
      // The file as that write left it, with what this game changed since on top.
      for (const auto& [k, v] : written_) {
        int value = v;
        for (const Changes* later : {&failed_, &writing_, &pending_, &changed_})
          if (auto it = later->find(k); it != later->end()) value = it->second.applyTo(value);
        values_[k] = value;
      }
      written_.clear();
      hasWritten_ = false;
    }
  }
  for (const std::string& p : problems) report(p);
}

void FileStoredInts::handOver(bool retry) {
  {
    const std::lock_guard lock(mutex_);
    // After a failed write, a flush tries again though nothing new was changed.
    if (retry && !failed_.empty()) retry_ = true;
    if (changed_.empty() && !retry_) return;
    for (const auto& [k, c] : changed_) pending_[k].then(c);
  }
  changed_.clear();
#ifdef __EMSCRIPTEN__
  // No threads in the page: the write happens here.
  writeBatch();
#else
  if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
  wake_.notify_one();
#endif
}

void FileStoredInts::flushSoon() {
  handOver(false);
  takeNews();
}

void FileStoredInts::flush() {
  handOver(true);
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending_.empty() && !retry_ && !busy_; });
  }
  takeNews();
}

FileStoredInts::~FileStoredInts() {
  flush();
  if (writer_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
  }
}

void FileStoredInts::writerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || retry_ || !pending_.empty(); });
    if (pending_.empty() && !retry_) return;  // stopping, with nothing left to write
    lock.unlock();
    writeBatch();
    lock.lock();
  }
}

// One write of everything handed over so far. A failed write is tried again with the next
// one, with everything still unwritten.
void FileStoredInts::writeBatch() {
  Changes batch;
  {
    const std::lock_guard lock(mutex_);
    batch.swap(failed_);
    for (const auto& [k, c] : pending_) batch[k].then(c);
    pending_.clear();
    retry_ = false;
    writing_ = batch;
    busy_ = true;
  }
  std::map<std::string, int> merged;
  const std::string problem = save(batch, merged);
  const std::lock_guard lock(mutex_);
  busy_ = false;
  writing_.clear();
  if (problem.empty()) {
    lastWriteProblem_.clear();
    written_ = std::move(merged);
    hasWritten_ = true;
  } else {
    // The values stay in memory: the game goes on with them, only the next run would lose them.
    failed_ = std::move(batch);
    if (problem != lastWriteProblem_) {
      lastWriteProblem_ = problem;
      problems_.push_back("stored settings " + file_.string() + ": cannot be written (" + problem + ")");
    }
  }
  done_.notify_all();
}

std::string FileStoredInts::save(const Changes& changes, std::map<std::string, int>& merged) {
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
  merged = now.values;
  // An addition counts on top of what other games stored meanwhile; a set replaces it.
  for (const auto& [k, c] : changes) {
    const auto found = now.values.find(k);
    merged[k] = c.applyTo(found == now.values.end() ? std::nullopt : std::optional<int>(found->second));
  }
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
    {
      const std::lock_guard lock(mutex_);
      problems_.push_back("stored settings " + file_.string() + ": kept the file as it was in " + kept.string() +
                          ", since the lines it could not read are not written back");
    }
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

// --- changes ------------------------------------------------------------------------------

int addWithin(int value, long long delta) {
  return static_cast<int>(std::clamp<long long>(value + delta, INT_MIN, INT_MAX));
}

void StoredChange::then(const StoredChange& later) {
  if (later.value) {
    *this = later;
    return;
  }
  // Past 2^32 either way the result is the range's end whatever it is added to.
  constexpr long long kFar = 1LL << 32;
  delta = std::clamp(delta + later.delta, -kFar, kFar);
}

int StoredChange::applyTo(std::optional<int> stored) const { return addWithin(value.value_or(stored.value_or(0)), delta); }

void StoredInts::add(const std::string& key, int delta) { set(key, addWithin(get(key, 0), delta)); }

// --- MemoryStoredInts --------------------------------------------------------------------

int MemoryStoredInts::get(const std::string& key, int fallback) {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

}  // namespace snack
