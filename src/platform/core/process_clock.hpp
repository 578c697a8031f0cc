#pragma once
// How long ago this process started, for the start-up figures of --stats.
#include <cstdio>
#include <ctime>
#include <optional>

#include <unistd.h>

namespace snack {

/// Seconds since the kernel started this process (its exec), from /proc/self/stat: the kernel
/// counts start times in clock ticks (10 ms), so this reads up to a tick high. Empty where
/// there is no /proc.
inline std::optional<double> secondsSinceProcessStart() {
#ifdef __linux__
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return std::nullopt;
  char buf[1024];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command's name, in parentheses, may hold blanks: the fields count from after its ')'.
  const char* p = nullptr;
  for (const char* c = buf; *c; ++c)
    if (*c == ')') p = c;
  unsigned long long start = 0;
  if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                        &start) != 1)
    return std::nullopt;
  timespec now{};
  const long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
         static_cast<double>(start) / static_cast<double>(hz);
#else
  return std::nullopt;
#endif
}

/// The wall clock in seconds (the Unix epoch), which a script started the process by.
inline double wallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace snack
