#include "platform/sdl/gl_probe.hpp"

#include <cstdint>
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/sdl/window.hpp"

namespace snack {

namespace fs = std::filesystem;

#ifndef __EMSCRIPTEN__
std::optional<bool> askGlInAChild() {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    // The child opens its own connection to the display, asks, and leaves without clean-up.
    close(fds[0]);
    char answer = '?';
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
      SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
      if (r) answer = Window::drawsOnTheCpu(r) ? 'y' : 'n';
    }
    [[maybe_unused]] const auto wrote = write(fds[1], &answer, 1);
    _exit(0);
  }
  close(fds[1]);
  char answer = '?';
  pollfd p{fds[0], POLLIN, 0};
  // A display that does not answer within seconds is asked again in the process itself.
  if (poll(&p, 1, 5000) > 0 && read(fds[0], &answer, 1) != 1) answer = '?';
  close(fds[0]);
  if (answer == '?') kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (answer == 'y') return true;
  if (answer == 'n') return false;
  return std::nullopt;
}
#else
std::optional<bool> askGlInAChild() { return std::nullopt; }
#endif

namespace {

std::string fileIdentity(const fs::path& p) {
  std::error_code ec;
  const fs::path real = fs::canonical(p, ec);
  if (ec) return "none";
  const std::uintmax_t size = fs::is_regular_file(real, ec) ? fs::file_size(real, ec) : 0;
  const auto time = static_cast<long long>(fs::last_write_time(real, ec).time_since_epoch().count());
  return real.string() + " " + std::to_string(static_cast<unsigned long long>(size)) + " " + std::to_string(time);
}

}  // namespace

std::string glProbeKey() {
  std::ostringstream key;
  SDL_version v{};
  SDL_GetVersion(&v);
  key << "sdl " << int{v.major} << '.' << int{v.minor} << '.' << int{v.patch};
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_GL_DRIVER",
                          "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
                          "LIBGL_DRIVERS_PATH", "__GLX_VENDOR_LIBRARY_NAME", "LD_LIBRARY_PATH"}) {
    const char* value = std::getenv(var);
    key << "; " << var << '=' << (value ? value : "");
  }
  // The GL libraries as the loader would find them: where SDL itself was loaded from, after
  // LD_LIBRARY_PATH (a driver's update changes their size or time).
  std::vector<fs::path> dirs;
  if (const char* llp = std::getenv("LD_LIBRARY_PATH"))
    for (std::string_view rest = llp; !rest.empty();) {
      const auto colon = rest.find(':');
      if (colon != 0) dirs.emplace_back(std::string(rest.substr(0, colon)));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
#ifndef __EMSCRIPTEN__
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SDL_Init), &info) != 0 && info.dli_fname)
    dirs.push_back(fs::path(info.dli_fname).parent_path());
#endif
  const char* gl = std::getenv("SDL_VIDEO_GL_DRIVER");
  for (const std::string& name : {std::string(gl && *gl ? gl : "libGL.so.1"), std::string("libGLX_mesa.so.0"),
                                 std::string("libEGL_mesa.so.0"), std::string("dri/swrast_dri.so")}) {
    std::string found = "none";
    for (const fs::path& d : dirs) {
      const fs::path p = fs::path(name).is_absolute() ? fs::path(name) : d / name;
      if (std::string id = fileIdentity(p); id != "none") {
        found = std::move(id);
        break;
      }
    }
    key << "; " << name << ' ' << found;
  }
  return key.str();
}

std::optional<bool> cachedGlAnswer(const fs::path& cacheFile, const std::string& key,
                                   const std::function<std::optional<bool>()>& probe) {
  std::error_code ec;
  // A key is a few hundred bytes: a larger file is not ours, and is not read.
  if (!cacheFile.empty() && fs::is_regular_file(cacheFile, ec) && fs::file_size(cacheFile, ec) < 64 * 1024 && !ec) {
    std::ifstream in(cacheFile, std::ios::binary);
    std::string storedKey, answer;
    if (in && std::getline(in, storedKey) && storedKey == key && std::getline(in, answer)) {
      if (answer == "y") return true;
      if (answer == "n") return false;
    }
  }
  const std::optional<bool> answer = probe();
  if (answer) storeGlAnswer(cacheFile, key, *answer);
  return answer;
}

void storeGlAnswer(const fs::path& cacheFile, const std::string& key, bool answer) {
  if (cacheFile.empty()) return;
  std::error_code ec;
  fs::create_directories(cacheFile.parent_path(), ec);
  // Written beside and renamed over, so a game starting meanwhile reads the old or the new.
  const fs::path temp = cacheFile.string() + "." + std::to_string(
#ifndef __EMSCRIPTEN__
                                                    getpid()
#else
                                                    0
#endif
                                                    );
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << key << '\n' << (answer ? 'y' : 'n') << '\n';
    if (!out.flush()) {
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, cacheFile, ec);
  if (ec) fs::remove(temp, ec);
}

}  // namespace snack
