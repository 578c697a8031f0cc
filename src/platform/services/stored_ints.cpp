#include "platform/services/stored_ints.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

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
    const std::string_view line = trimBlanks(raw);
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
}

// What the writer has to say, and the keys other games stored, reach the game here.
void FileStoredInts::takeNews() {
  std::vector<std::string> problems;
  {
    const std::lock_guard lock(mutex_);
    problems.swap(problems_);
    if (hasWritten_) {
      // A key this game set after that write keeps its newer value.
      for (const auto& [k, v] : written_)
        if (!changed_.count(k) && !pending_.count(k)) values_[k] = v;
      written_.clear();
      hasWritten_ = false;
    }
  }
  for (const std::string& p : problems) report(p);
}

void FileStoredInts::handOver() {
  if (changed_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [k, v] : changed_) pending_[k] = v;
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
  handOver();
  takeNews();
}

void FileStoredInts::flush() {
  handOver();
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending_.empty() && !writing_; });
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
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, with nothing left to write
    lock.unlock();
    writeBatch();
    lock.lock();
  }
}

// One write of everything handed over so far. A failed write is tried again with the next
// one, with everything still unwritten.
void FileStoredInts::writeBatch() {
  std::map<std::string, int> batch;
  {
    const std::lock_guard lock(mutex_);
    batch.swap(failed_);
    for (const auto& [k, v] : pending_) batch[k] = v;
    pending_.clear();
    writing_ = true;
  }
  std::map<std::string, int> merged;
  const std::string problem = save(batch, merged);
  const std::lock_guard lock(mutex_);
  writing_ = false;
  if (problem.empty()) {
    lastWriteProblem_.clear();
    written_ = std::move(merged);
    hasWritten_ = true;
  } else {
    // The values stay in memory: the game goes on with them, only the next run would lose them.
    for (const auto& [k, v] : batch) failed_.emplace(k, v);
    if (problem != lastWriteProblem_) {
      lastWriteProblem_ = problem;
      problems_.push_back("stored settings " + file_.string() + ": cannot be written (" + problem + ")");
    }
  }
  done_.notify_all();
}

std::string FileStoredInts::save(const std::map<std::string, int>& changes, std::map<std::string, int>& merged) {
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
  for (const auto& [k, v] : changes) merged[k] = v;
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

// --- MemoryStoredInts --------------------------------------------------------------------

int MemoryStoredInts::get(const std::string& key, int fallback) {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

}  // namespace snack
