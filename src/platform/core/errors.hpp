#pragma once
#include <stdexcept>
#include <string>

namespace snack {

/// A look-up that found no object, or an object without the part a step needs.
/// Thrown inside handlers; the engine's handler boundary logs it and the game goes on.
class MissingObject : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A scene-data or stored-file problem: the message names the file, the place and what was expected.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace snack
