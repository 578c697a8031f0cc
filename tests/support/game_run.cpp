#include "support/game_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace snack::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string name = prefix + "_" + std::to_string(::getpid());
  // Outside a running test there is no test info, and the name is just the prefix and process id.
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("_") + info->test_suite_name() + "_" + info->name();
  // Parameterised and typed test names carry '/'.
  std::replace(name.begin(), name.end(), '/', '_');
  path_ = fs::temp_directory_path() / name;
  // A process id can come round again, so what an earlier run left under the same name is cleared
  // first.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path ScratchDir::write(const std::string& name, const std::string& text) const {
  const fs::path p = path_ / name;
  fs::create_directories(p.parent_path());
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the path is returned.
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

std::vector<std::string> GameRun::lines() const {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

/// The test's environment with SDL's dummy drivers, then `env` applied.
std::vector<std::string> environmentFor(const GameEnv& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    const std::string a = *e;
    if (const auto eq = a.find('='); eq != std::string::npos) vars[a.substr(0, eq)] = a.substr(eq + 1);
  }
  vars["SDL_VIDEODRIVER"] = "dummy";
  vars["SDL_AUDIODRIVER"] = "dummy";
#ifdef SNACK_LSAN_SUPPRESSIONS
  if (!vars.contains("LSAN_OPTIONS")) vars["LSAN_OPTIONS"] = "suppressions=" SNACK_LSAN_SUPPRESSIONS ":print_suppressions=0";
#endif
  for (const auto& [name, value] : env.set) vars[name] = value;
  for (const auto& name : env.unset) vars.erase(name);
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn. The
// closing null marks the end of the list for it.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

GameRun runGame(const std::vector<std::string>& args, const fs::path& dir, const GameEnv& env) {
  std::vector<std::string> argv = {SNACK_BINARY, "--data-dir", (dir / "data").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = environmentFor(env);
  std::vector<char*> argp = pointers(argv), envpp = pointers(envp);
  const std::string outFile = (dir / "out.txt").string(), errFile = (dir / "err.txt").string();

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // The error number is returned and not left in errno, which is why the message below is made
  // from `failed`.
  const int failed = posix_spawn(&pid, argp[0], &files, nullptr, argp.data(), envpp.data());
  posix_spawn_file_actions_destroy(&files);

  GameRun r;
  if (failed != 0) {
    r.err = std::string("could not start ") + SNACK_BINARY + ": " + std::strerror(failed);
    return r;
  }
  int raw = 0;
  pid_t waited = -1;
  // A signal to the test process can interrupt the wait without the child having ended, so that
  // case waits again.
  do {
    waited = ::waitpid(pid, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  r.status = waited == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(outFile);
  r.err = slurp(errFile);
  return r;
}

}  // namespace snack::test
