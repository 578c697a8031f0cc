#pragma once
// The real game binary as tests run it: no shell in between, its own data folder, no window and
// no sound device, and what it printed read back whole.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace snack::test {

/// A folder of its own for the running test, empty when made and removed with this.
class ScratchDir {
 public:
  /// `prefix` names the kind of test; the process id and the test's name make it unique.
  explicit ScratchDir(const std::string& prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes `text` to `name` inside the folder (making its folders); returns the file's path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

struct GameRun {
  int status = -1;  // the exit status; -1 when it did not exit normally or could not start
  std::string out, err;
  /// The lines of `out`.
  std::vector<std::string> lines() const;
};

/// Environment changes for one run, on top of the test's own environment.
struct GameEnv {
  std::vector<std::string> unset;                            // names removed
  std::vector<std::pair<std::string, std::string>> set;      // names given a value
};

/// Runs the game binary with `args`, its data folder `dir`/data, and its stdout and stderr
/// written to `dir`/out.txt and `dir`/err.txt; waits for it to end. SDL gets its dummy video
/// and audio drivers unless `env` says otherwise.
GameRun runGame(const std::vector<std::string>& args, const std::filesystem::path& dir, const GameEnv& env = {});

/// The whole file as it is, or "" when it cannot be read.
std::string slurp(const std::filesystem::path& file);

}  // namespace snack::test
