#pragma once
#include <string>

#include "platform/services/services.hpp"

namespace snack {

/// One output line as headless runs print it and tests read it:
/// "[12.350] text", "[12.350] error: ...", "[12.350] warning: ...", "[12.350] # load Scene1".
std::string formatLogLine(double time, LogSink::Kind kind, const std::string& text);

}  // namespace snack
