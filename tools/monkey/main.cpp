// snack_monkey --seed N --events N [--scene NAME | --start] [--hours H]
// Plays every scene of the build order as the start scene, and the normal start, with random
// input; exits 1 on a finding, printing what replays it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/options.hpp"
#include "app/registry.hpp"
#include "monkey/monkey.hpp"
#include "platform/scene/scene.hpp"
#include "platform/services/services.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Defined when the compiler announces AddressSanitizer; main then installs the death callback, and
// playStart hands memoryGrowth a far larger slack for the resident size.
#define SNACK_MONKEY_SANITIZED 1
#endif

namespace {

using namespace snack;

// What a sanitizer report is followed by: the run it happened in, so it can be replayed.
std::string gCurrentRun;

// Gives back 2 so main can return the call directly. Code 1 is kept for findings and for a scene
// list that cannot be read, so a script can tell a bad command line from a failed run.
int usageError(const std::string& m) {
  std::cerr << "snack_monkey: " << m << "\n"
            << "usage: snack_monkey --seed N --events N [--scene NAME | --start] [--hours H] [--jobs N] [--echo] [--list]\n"
            << "  --events  events for each start (default 1000)\n"
            << "  --scene   only this start scene; --start: only the normal start\n"
            << "  --jobs    play this many starts at once, each in its own process (default 1)\n"
            << "  --echo    print the game's log lines and the events to stderr\n"
            << "  --list    print the starts it would play and exit\n"
            << "  --hours   also play this many hours of game time per start and check memory stays flat\n";
  return 2;
}

std::vector<std::string> buildOrder() {
  // The real scene list, read as the game reads it.
  const std::filesystem::path assets = resolveAssetDir(Options{}, "");
  std::vector<std::string> names;
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  AssetCatalogue catalogue(assets);
  SceneLoader loader(registry, catalogue);
  const SceneCatalogue scenes = SceneCatalogue::loadDir(assets / "scenes", loader);
  for (const auto& n : scenes.order()) names.push_back(n);
  return names;
}

// The text has to parse back to the same run. With hours and no budget, events is already 0 here
// and is written out as "--events 0", which main reads as the same setting. Half an hour becomes
// "--hours 0.500000". --jobs and --echo are left out because they do not choose what is played.
std::string replayLine(std::uint64_t seed, long events, const std::optional<std::string>& scene, double hours) {
  std::string s = "snack_monkey --seed " + std::to_string(seed) + " --events " + std::to_string(events);
  s += scene ? " --scene " + *scene : " --start";
  if (hours > 0) s += " --hours " + std::to_string(hours);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  long events = 1000;
  double hours = 0;
  bool eventsGiven = false;
  std::optional<std::string> only;
  bool onlyStart = false;
  int jobs = 1;       // starts played at once, each in its own process
  bool echo = false;  // print the game's lines and the events (a replay)
  bool list = false;  // print the starts, one a line, as the options that choose them
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Moves i on to the value it returns, so the loop's own ++i then steps past it to the next
      // option.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--seed") seed = std::stoull(value());
      else if (a == "--events") { events = std::stol(value()); eventsGiven = true; }
      else if (a == "--hours") hours = std::stod(value());
      else if (a == "--scene") only = value();
      else if (a == "--start") onlyStart = true;
      else if (a == "--list") list = true;
      else if (a == "--echo") echo = true;
      else if (a == "--jobs") jobs = std::stoi(value());
      else throw std::invalid_argument("unknown option " + a);
    }
  } catch (const std::exception& e) {
    // std::stoull, std::stol and the others throw types derived from std::exception, so a word or
    // an out-of-range number ends here as well as an unknown option.
    return usageError(e.what());
  }
  if (events < 0 || hours < 0) return usageError("--events and --hours take numbers of at least 0");
  // An hour's run is bounded by its game time unless a budget is given too.
  if (hours > 0 && !eventsGiven) events = 0;

#ifdef SNACK_MONKEY_SANITIZED
  // The callback is a plain function pointer, so the lambda can capture nothing and has to read
  // the run from the global that playStart sets.
  __sanitizer_set_death_callback([] {
    std::fprintf(stderr, "snack_monkey: the sanitizer stopped the run: replay with %s\n", gCurrentRun.c_str());
  });
#endif

  // An empty optional stands for the normal start, a name for that scene.
  std::vector<std::optional<std::string>> starts;
  try {
    const auto order = buildOrder();
    if (only) {
      // The name is checked against the real build order before anything is played, so a misspelt
      // scene is a usage error and not a finding. --scene also wins when --start is given with it.
      if (std::find(order.begin(), order.end(), *only) == order.end()) return usageError("no scene named " + *only);
      starts.push_back(only);
    } else {
      starts.push_back(std::nullopt);  // the normal start
      if (!onlyStart)
        for (const auto& n : order) starts.push_back(n);
    }
  } catch (const std::exception& e) {
    std::cerr << "snack_monkey: " << e.what() << "\n";
    return 1;
  }

  if (list) {
    for (const auto& s : starts) std::printf("%s\n", s ? ("--scene " + *s).c_str() : "--start");
    return 0;
  }

  // These totals are changed in collect alone, from the figures it reads back. A child cannot add
  // to the parent's variables, so playStart must not count here directly.
  long totalEvents = 0;
  double totalGame = 0, totalWall = 0;
  int failures = 0;
  std::map<std::string, long> perScene, loads, promised;
  // Each start's figures come back as tab-separated lines after its text, so a start played in
  // a child process reports the same way as one played here.
  auto playStart = [&](const std::optional<std::string>& start, std::FILE* out) {
    monkey::Config c;
    c.seed = seed;
    c.events = events;
    c.startScene = start;
    c.gameSeconds = hours * 3600;
    c.echo = echo;
    // Has to be set before monkey::run: if the process dies inside it, the death callback has just
    // this text to name the run by.
    gCurrentRun = replayLine(seed, events, start, hours);
    const monkey::Report r = monkey::run(c);
    int found = 0;
    const std::string name = start ? *start : "(normal start)";
    std::fprintf(out, "start %-16s events %8ld  game %10.1f s  wall %7.2f s  restarts %ld\n", name.c_str(), r.events,
                 r.gameSeconds, r.wallSeconds, r.restarts);
    if (hours > 0) {
      std::fprintf(out, "  memory samples (game s: objects tweens sequences RSS KiB):\n");
      for (const auto& m : r.samples)
        std::fprintf(out, "    %8.0f: %5zu %5zu %5zu %8ld\n", m.time, m.objects, m.tweens, m.sequences, m.rssKb);
    }
    // Every run long enough for it says whether memory stayed flat.
    if (r.samples.size() >= 5) {
      // The loop below skips sample 0 as memoryGrowth does, so the printed ranges cover the
      // samples that were judged.
      std::size_t objects = 0, tweens = 0, sequences = 0;
      long rssLo = 0, rssHi = 0;
      for (std::size_t i = 1; i < r.samples.size(); ++i) {
        const auto& m = r.samples[i];
        objects = std::max(objects, m.objects);
        tweens = std::max(tweens, m.tweens);
        sequences = std::max(sequences, m.sequences);
        // A low end of 0 means no reading yet; a plain std::min from 0 would never leave it.
        rssLo = rssLo ? std::min(rssLo, m.rssKb) : m.rssKb;
        rssHi = std::max(rssHi, m.rssKb);
      }
      std::fprintf(out, "  memory: %zu samples, at most %zu objects, %zu tweens, %zu sequences; RSS %ld-%ld KiB\n",
                   r.samples.size(), objects, tweens, sequences, rssLo, rssHi);
#ifdef SNACK_MONKEY_SANITIZED
      // The sanitizer holds freed memory back (its quarantine) and grows while that fills: only
      // the game's own counts say anything here.
      const std::string growth = monkey::memoryGrowth(r.samples, 1L << 40);
#else
      const std::string growth = monkey::memoryGrowth(r.samples);
#endif
      if (!growth.empty()) {
        ++found;
        std::fprintf(out, "FINDING memory is not flat: %s\n  replay: %s\n", growth.c_str(), gCurrentRun.c_str());
      }
    }
    for (const auto& f : r.findings) {
      ++found;
      std::fprintf(out, "FINDING %s\n  in scene %s at game time %.3f, event %ld\n  replay: %s\n  last events:\n",
                   f.what.c_str(), f.scene.c_str(), f.time, f.event, gCurrentRun.c_str());
      for (const auto& e : f.lastEvents) std::fprintf(out, "    %s\n", e.c_str());
    }
    // The leading tab and "=" mark a line as figures for collect.
    // "\t=run\t1000\t812.500\t3.250\t0" splits into five fields: the mark, events, game seconds,
    // wall seconds and findings. The other marks carry three, so a new field means changing the
    // size tests in collect too.
    std::fprintf(out, "\t=run\t%ld\t%.3f\t%.3f\t%d\n", r.events, r.gameSeconds, r.wallSeconds, found);
    for (auto& [k, v] : r.eventsPerScene) std::fprintf(out, "\t=scene\t%s\t%ld\n", k.c_str(), v);
    for (auto& [k, v] : r.loadsPerScene) std::fprintf(out, "\t=load\t%s\t%ld\n", k.c_str(), v);
    for (auto& [k, v] : r.promisedErrors) std::fprintf(out, "\t=promised\t%s\t%ld\n", k.c_str(), v);
    // A child leaves through std::_Exit, which need not flush stdio, so without this the end of
    // its report could be lost.
    std::fflush(out);
    return found;
  };
  // Reads one start's report from the beginning, prints its text and adds its figures to the
  // totals. The writer must have finished: the rewind also moves the file position that a forked
  // child shares.
  auto collect = [&](std::FILE* in, const std::string& name) {
    std::rewind(in);
    char buf[4096];
    bool ran = false;
    while (std::fgets(buf, sizeof buf, in)) {
      std::string l(buf);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      if (l.rfind("\t=", 0) != 0) {
        std::printf("%s\n", l.c_str());
        continue;
      }
      std::vector<std::string> f;
      // Starts at 1 to step over the marking tab, and runs while a <= l.size() so an empty last
      // field still counts as a field.
      for (std::size_t a = 1, b; a <= l.size(); a = b + 1) {
        b = l.find('\t', a);
        if (b == std::string::npos) b = l.size();
        f.push_back(l.substr(a, b - a));
      }
      if (f[0] == "=run" && f.size() == 5) {
        ran = true;
        totalEvents += std::stol(f[1]);
        totalGame += std::stod(f[2]);
        totalWall += std::stod(f[3]);
        failures += std::stoi(f[4]);
      } else if (f.size() == 3) {
        auto& m = f[0] == "=scene" ? perScene : f[0] == "=load" ? loads : promised;
        m[f[1]] += std::stol(f[2]);
      }
    }
    // playStart writes "=run" near its end, so a report without it was cut short. That adds one
    // failure, whatever findings the text above it shows.
    if (!ran) {
      ++failures;
      std::printf("FINDING the run of %s ended without its figures (a crash or a sanitizer report, above)\n",
                  name.c_str());
    }
    // A std::tmpfile is deleted when it is closed, so each report has to be printed before this.
    std::fclose(in);
    std::fflush(stdout);
  };

  const auto wall0 = std::chrono::steady_clock::now();
  if (jobs <= 1) {
    for (const auto& start : starts) {
      std::FILE* out = std::tmpfile();
      // The returned count is dropped on purpose: the same number is in the "=run" line, and
      // adding both would count each finding twice.
      playStart(start, out);
      collect(out, replayLine(seed, events, start, hours));
    }
  } else {
    // Starts played side by side, one process each: the game's process-wide state stays one
    // game's. Each one's text is printed in order once it is done.
    struct Child {
      pid_t pid;
      std::FILE* out;
      // Made by the parent, since the child sets gCurrentRun in its own copy of the memory.
      std::string run;
    };
    std::vector<Child> children;
    std::size_t next = 0;
    auto finish = [&](Child& c) {
      int status = 0;
      waitpid(c.pid, &status, 0);
      // This prints the signal but adds no failure; collect does that when it finds no "=run"
      // line, so a crash is counted once.
      if (WIFSIGNALED(status))
        std::printf("FINDING a crash (signal %d) in: %s\n", WTERMSIG(status), c.run.c_str());
      collect(c.out, c.run);
    };
    // Fills the free places, then waits for the oldest child, not the first to end, which keeps
    // the output in start order. With two jobs the third start waits for the first one even if the
    // second is already done.
    while (next < starts.size() || !children.empty()) {
      while (next < starts.size() && static_cast<int>(children.size()) < jobs) {
        // fork copies unwritten stdio text into the child, where a flush would print it a second
        // time.
        std::fflush(stdout);
        std::FILE* out = std::tmpfile();
        const pid_t pid = fork();
        if (pid == 0) {
          playStart(starts[next], out);
          // Ends the child without running the parent's exit handlers or static destructors, and
          // without falling back into the loop that forks.
          std::_Exit(0);
        }
        children.push_back({pid, out, replayLine(seed, events, starts[next], hours)});
        ++next;
      }
      finish(children.front());
      children.erase(children.begin());
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  // Runs side by side overlap, so their wall times add up to more than passed: four of 10 s each
  // sum to 40 s but may take about 10 s. The events per second below need the time that really
  // passed.
  if (jobs > 1) totalWall = elapsed;

  std::printf("events %ld, game seconds %.1f, wall seconds %.2f, events per second %.0f%s\n", totalEvents, totalGame,
              totalWall, totalWall > 0 ? static_cast<double>(totalEvents) / totalWall : 0.0,
              jobs > 1 ? (" (" + std::to_string(jobs) + " at once)").c_str() : "");
  std::printf("events per scene:");
  for (auto& [k, v] : perScene) std::printf(" %s %ld", k.c_str(), v);
  std::printf("\nloads per scene:");
  for (auto& [k, v] : loads) std::printf(" %s %ld", k.c_str(), v);
  std::printf("\npromised error lines:");
  for (auto& [k, v] : promised) std::printf(" [%s] %ld", k.c_str(), v);
  std::printf("\n%s\n", failures ? "FINDINGS: see above" : "nothing found");
  return failures ? 1 : 0;
}
