#pragma once
#include <string>

namespace snack {

/// A call into a named operation of a behaviour, as buttons and scene-data events hold it.
struct OperationCall {
  std::string object;     // the object carrying the behaviour
  std::string behaviour;  // its type name
  std::string op;
  bool hasArg = false;
  int arg = 0;
};

}  // namespace snack
