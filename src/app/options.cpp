#include "app/options.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <tuple>

#include "platform/core/errors.hpp"
#include "platform/core/printable.hpp"
#include "platform/services/services.hpp"
#include "platform/sdl/system.hpp"

namespace snack {

namespace fs = std::filesystem;

namespace {

// from_chars ignores the locale and reports where it stopped, so the whole text must be used up:
// "1.5s" stops at the 's' and is refused. It also reads "inf" and "nan", which the isfinite test
// turns away; callers can therefore check ranges with plain comparisons.
double parseNumber(const std::string& option, const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || !std::isfinite(v))
    throw UsageError(option + ": " + inQuotes(text) + " is not a number");
  return v;
}

// An unsigned from_chars takes no minus sign, so "-1" fails here instead of wrapping to a huge
// count, and a value beyond 64 bits comes back as an error code.
std::uint64_t parseCount(const std::string& option, const std::string& text) {
  std::uint64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty())
    throw UsageError(option + ": " + inQuotes(text) + " is not a whole number of 0 or more");
  return v;
}

// Splits at the first '=' only, so "A=b=c" gives the name "A" and the value "b=c". The value may
// be empty, the name may not.
std::pair<std::string, std::string> parseAssignment(const std::string& option, const std::string& text,
                                                    const char* what) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw UsageError(option + ": expected " + what + "=VALUE, got " + inQuotes(text));
  return {text.substr(0, eq), text.substr(eq + 1)};
}

AdMode parseAdMode(const std::string& text) {
  if (text == "ready") return AdMode::Ready;
  if (text == "unready") return AdMode::Unready;
  if (text == "skip") return AdMode::Skip;
  if (text == "fail") return AdMode::Fail;
  throw UsageError("--ads: " + inQuotes(text) + " is not one of ready, unready, skip, fail");
}

std::vector<std::string> parseTrace(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string ch = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (ch != "sound" && ch != "particles" && ch != "gate")
      throw UsageError("--trace: " + inQuotes(ch) + " is not a trace channel (channels: sound, particles, gate)");
    out.push_back(ch);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Cuts at the first 'x': "540x960" gives 540 and 960, while "540x960x2" leaves "960x2" as the
// height, which does not parse to its end and is refused. All failures share one message, built up
// front.
std::pair<int, int> parseScreen(const std::string& text) {
  const std::string expected = "--screen: expected WIDTHxHEIGHT in pixels, each 1 to " +
                               std::to_string(kMaxScreenSide) + ", got " + inQuotes(text);
  const auto x = text.find('x');
  if (x == std::string::npos) throw UsageError(expected);
  auto side = [&](std::string_view part) {
    int v = 0;
    const char* end = part.data() + part.size();
    auto [p, ec] = std::from_chars(part.data(), end, v);
    if (part.empty() || ec != std::errc() || p != end || v < 1 || v > kMaxScreenSide) throw UsageError(expected);
    return v;
  };
  const std::string_view all(text);
  return {side(all.substr(0, x)), side(all.substr(x + 1))};
}

}  // namespace

std::string usage() {
  return std::string(
         "usage: snackcart [--headless] [options]\n"
         "  --headless              run without a window (also the case when no display is found)\n"
         "  --scene NAME            start in scene NAME instead of the build order's first scene\n"
         "  --set FIELD=VALUE       set a game-state field before the first scene starts (repeatable)\n"
         "  --script FILE           drive the pointer and the back key from an input script\n"
         "  --seconds S             run S game seconds (after the script, when one is given)\n"
         "  --fps N                 frames per game second in headless runs (default 60)\n"
         "  --seed N                seed of the game's random numbers (default: new at every launch)\n"
         "  --ads MODE              simulated adverts: ready, unready, skip or fail (default ready)\n"
         "  --data-dir DIR          where stored integers live (DIR/prefs.txt)\n"
         "  --trace CHANNELS        also print sound, particle and/or gate events: sound,particles,gate\n"
         "  --setting NAME=VALUE    override a setting (web hosts, package id, ad game id; repeatable)\n"
         "  --assets DIR            the assets folder (scenes, sprites, sounds)\n"
         "  --screenshot T FILE     save the window's picture at game time T (repeatable)\n") +
         "  --screen WxH            the window's and the screenshots' size in pixels (default " +
         std::to_string(Options{}.screenWidth) + "x" + std::to_string(Options{}.screenHeight) + ")\n"
         "  --fullscreen            fill the screen (window mode)\n"
         "  --stats                 at exit, print frame-time percentiles, frames drawn and peak memory\n"
         "  --help                  print this text\n";
}

// Options are applied from left to right. For those holding a single value the last one given
// wins, while --set, --setting, --trace and --screenshot collect their values in order.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string opt = args[i];
    std::optional<std::string> inlineValue;
    // Only the first '=' separates the option from its value, so "--set=FIELD=VALUE" leaves
    // "FIELD=VALUE" for parseAssignment. Single-dash arguments are not split.
    if (opt.rfind("--", 0) == 0) {
      if (const auto eq = opt.find('='); eq != std::string::npos) {
        inlineValue = opt.substr(eq + 1);
        opt = opt.substr(0, eq);
      }
    }
    // Takes the text after '=' if there was one, else the next argument, and moves `i` on so that
    // the loop does not read it again as an option. The next argument is taken whatever it looks
    // like, which lets "--seconds -1" reach the range check and its clearer message.
    auto value = [&]() -> std::string {
      if (inlineValue) {
        std::string v = *inlineValue;
        inlineValue.reset();
        return v;
      }
      if (i + 1 >= args.size()) throw UsageError(opt + ": missing value");
      return args[++i];
    };
    // Without this test, "--headless=no" would switch headless mode on.
    auto flag = [&] {
      if (inlineValue) throw UsageError(opt + ": takes no value");
    };

    if (opt == "--headless") {
      flag();
      o.headless = true;
    } else if (opt == "--help" || opt == "-h") {
      flag();
      o.help = true;
    } else if (opt == "--fullscreen") {
      flag();
      o.fullscreen = true;
    } else if (opt == "--stats") {
      flag();
      o.stats = true;
    } else if (opt == "--scene") {
      o.scene = value();
      if (o.scene->empty()) throw UsageError("--scene: missing scene name");
    } else if (opt == "--set") o.set.push_back(parseAssignment(opt, value(), "FIELD"));
    else if (opt == "--setting") {
      auto s = parseAssignment(opt, value(), "NAME");
      // Checked here so a bad value is a usage error before anything starts.
      Settings scratch;
      // The UsageError for an unknown name is thrown inside this block but is not a DataError, so
      // it leaves with its own message; the handler only rewords values that Settings refuses.
      try {
        if (!scratch.set(s.first, s.second)) {
          std::string known;
          for (auto& [name, v] : scratch.all()) known += (known.empty() ? "" : ", ") + name;
          throw UsageError("--setting: unknown setting " + inQuotes(s.first) + " (settings: " + known + ")");
        }
      } catch (const DataError& e) {
        // The settings' own message quotes the value; this keeps a huge one short all the same.
        throw UsageError("--setting: " + printable(e.what(), 400));
      }
      o.settings.push_back(std::move(s));
    } else if (opt == "--script") {
      o.script = value();
      if (o.script->empty()) throw UsageError("--script: missing file name");
    } else if (opt == "--seconds") {
      const std::string text = value();
      const double s = parseNumber(opt, text);
      if (s < 0 || s > kMaxRunSeconds)
        throw UsageError("--seconds: expected 0 to " + std::to_string(static_cast<long>(kMaxRunSeconds)) +
                         " seconds, got " + printable(text));
      o.seconds = s;
    } else if (opt == "--fps") {
      const std::uint64_t n = parseCount(opt, value());
      // The range is tested on the 64-bit count, before it is narrowed to int. The lower bound
      // also keeps frameTime() from dividing by zero.
      if (n < 1 || n > 1000) throw UsageError("--fps: expected 1 to 1000 frames per second, got " + std::to_string(n));
      o.fps = static_cast<int>(n);
    } else if (opt == "--seed") o.seed = parseCount(opt, value());
    else if (opt == "--ads") o.ads = parseAdMode(value());
    else if (opt == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir->empty()) throw UsageError("--data-dir: missing folder name");
    } else if (opt == "--trace") {
      // The search covers channels from earlier --trace options as well, so each channel is stored
      // once however often it is asked for.
      for (auto& ch : parseTrace(value()))
        if (std::find(o.trace.begin(), o.trace.end(), ch) == o.trace.end()) o.trace.push_back(ch);
    } else if (opt == "--assets") {
      o.assets = value();
      if (o.assets->empty()) throw UsageError("--assets: missing folder name");
    } else if (opt == "--screenshot") {
      if (inlineValue) throw UsageError("--screenshot: expected two values, T FILE");
      // Both values are required before either is read, which makes the two `++i` steps below stay
      // inside the list.
      if (i + 2 >= args.size()) throw UsageError("--screenshot: expected two values, T FILE");
      const double t = parseNumber(opt, args[++i]);
      if (t < 0) throw UsageError("--screenshot: expected a time of 0 or more, got " + printable(args[i]));
      const std::string file = args[++i];
      if (file.empty()) throw UsageError("--screenshot: missing file name");
      o.screenshots.push_back({t, file});
    } else if (opt == "--screen") {
      std::tie(o.screenWidth, o.screenHeight) = parseScreen(value());
    } else if (opt.rfind("-", 0) == 0) {
      throw UsageError("unknown option " + printable(opt));
    } else {
      throw UsageError("unexpected argument " + inQuotes(opt));
    }
  }
  return o;
}

// Each frame is stored for the percentiles, but only slow ones after the first reach the code
// below. slowest_ stays sorted from slowest to fastest and never grows past kSlowestShown.
void RunStats::add(double seconds, double gameTime, std::string_view scene) {
  frames_.push_back(static_cast<float>(seconds));
  // The first frame opens the game (files, fonts, the first scene's art): it is not a stall.
  if (frames_.size() == 1 || seconds <= kSlowSeconds) return;
  // Counts each slow frame, including those that do not make the short list, so the reported count
  // can exceed the number of frames listed.
  ++slowCount_;
  const auto ms = static_cast<float>(seconds * 1000);
  // With a full list, a frame that is no slower than its last entry changes nothing; on a tie the
  // earlier frame keeps its place.
  if (slowest_.size() == kSlowestShown && slowest_.back().ms >= ms) return;
  if (slowest_.size() == kSlowestShown) slowest_.pop_back();
  // Finds the first entry that is strictly faster. With 40, 30 and 20 ms listed, a new 30 goes
  // between the old 30 and the 20, so equal times stay in the order they happened.
  const auto at = std::find_if(slowest_.begin(), slowest_.end(), [&](const Slow& s) { return s.ms < ms; });
  slowest_.insert(at, Slow{ms, gameTime, std::string(scene)});
}

void RunStats::peakRose(double gameTime, std::string_view scene, std::string madeOf) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "stats: peak reached at %.2f s in ", gameTime);
  peakMadeOf_ = buf;
  peakMadeOf_ += scene.empty() ? "(no scene)" : scene;
  peakMadeOf_ += ": ";
  peakMadeOf_ += madeOf;
}

std::string RunStats::report() const {
  std::vector<float> sorted = frames_;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: p99 of 100 frames is the 99th, so one slow frame in a hundred shows as max only.
  auto pct = [&](double p) -> double {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(sorted.size())));
    return 1000.0 * sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
  };
  // The kernel's high-water mark of resident memory: what the run needed at its worst.
  const long peakKiB = peakResidentKiB();
  char buf[200];
  std::snprintf(buf, sizeof buf, "stats: frames %zu, frame ms p50 %.2f p99 %.2f max %.2f, peak memory %.1f MiB\n",
                sorted.size(), pct(50), pct(99), sorted.empty() ? 0.0 : 1000.0 * sorted.back(),
                static_cast<double>(peakKiB) / 1024);
  std::string out = buf;
  std::snprintf(buf, sizeof buf, "stats: %zu slow frames (over %.1f ms) after the first", slowCount_,
                kSlowSeconds * 1000);
  out += buf;
  for (std::size_t i = 0; i < slowest_.size(); ++i) {
    const Slow& s = slowest_[i];
    std::snprintf(buf, sizeof buf, "%s%.1f ms at %.2f s in %s", i == 0 ? "; slowest: " : ", ",
                  static_cast<double>(s.ms), s.gameTime, s.scene.empty() ? "(no scene)" : s.scene.c_str());
    out += buf;
  }
  if (firstShown_) {
    std::snprintf(buf, sizeof buf, "\nstats: first frame shown %.1f ms after the process started, at clock %.6f",
                  firstShown_->first * 1000, firstShown_->second);
    out += buf;
  }
  if (!peakMadeOf_.empty()) out += "\n" + peakMadeOf_;
  return out;
}

// Starts at 1 to leave out the program's name; an argc of 0 gives an empty list, and so the
// defaults.
Options parseOptions(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parseOptions(args);
}

// An empty variable counts as unset. Without a usable XDG_DATA_HOME or HOME the data goes in a
// folder under the current directory, so it then depends on where the game was started.
fs::path defaultDataDir() {
  // The XDG rule: a relative XDG_DATA_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "snackcart";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/snackcart";
  return fs::current_path() / "snackcart-data";
}

namespace {
// Where the binary is when /proc cannot say (a chroot without it): argv[0] as the shell ran it,
// a bare name looked up along PATH as the shell did.
fs::path executableFromArgv0(const std::string& argv0, std::error_code& ec) {
  if (argv0.find('/') == std::string::npos)
    if (const char* path = std::getenv("PATH"))
      for (std::string_view rest = path; !rest.empty();) {
        const auto colon = rest.find(':');
        const fs::path dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const fs::path candidate = dir / argv0;
        if (fs::is_regular_file(candidate, ec)) return fs::absolute(candidate, ec);
      }
  return fs::absolute(argv0, ec);
}
}  // namespace

fs::path resolveAssetDir(const Options& options, const std::string& argv0) {
  if (options.assets) return *options.assets;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = executableFromArgv0(argv0, ec);
  const fs::path bin = !ec && exe.has_parent_path() ? exe.parent_path() : fs::path();
#ifdef SNACK_INSTALLED_ASSETS
  // An installed game: its assets where the install put them, relative to the binary, so a
  // package works at any prefix and never reads the source tree it was built from.
  if (!bin.empty())
    if (const fs::path installed = (bin / SNACK_INSTALLED_ASSETS).lexically_normal(); fs::is_directory(installed, ec))
      return installed;
#endif
#ifdef SNACK_ASSET_DIR
  if (fs::is_directory(SNACK_ASSET_DIR, ec)) return SNACK_ASSET_DIR;
#endif
  // A copy unpacked by hand: assets/ beside the executable.
  if (!bin.empty()) return bin / "assets";
  return "assets";
}

}  // namespace snack
