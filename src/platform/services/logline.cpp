#include "platform/services/logline.hpp"

#include <cmath>
#include <cstdio>

namespace snack {

std::string formatLogLine(double time, LogSink::Kind kind, const std::string& text) {
  char stamp[32];
  // Round to the millisecond; frames at 1/60 s land on values such as 0.017.
  std::snprintf(stamp, sizeof stamp, "[%.3f] ", std::round(time * 1000.0) / 1000.0 + 0.0);
  std::string out = stamp;
  switch (kind) {
    case LogSink::Kind::Info: break;
    case LogSink::Kind::Warning: out += "warning: "; break;
    case LogSink::Kind::Error: out += "error: "; break;
    case LogSink::Kind::Event: out += "# "; break;
  }
  return out + text;
}

}  // namespace snack
