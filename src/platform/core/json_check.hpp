// Checked reading of JSON data (scene files, fields, ad sequences): one clear line per problem.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/errors.hpp"
#include "platform/core/json_text.hpp"
#include "platform/core/math.hpp"

namespace snack {
namespace jsoncheck {

using Json = nlohmann::json;

/// Lists and objects nested deeper than this make a file unreadable: nothing the game reads
/// needs more, and the readers recurse.
inline constexpr int kMaxNesting = 64;

/// Names longer than this get no "did you mean": the edit distance costs the product of the
/// two lengths, and nothing that long is a typo of a short name anyway.
inline constexpr std::size_t kMaxHintName = 64;

// --- message parts -----------------------------------------------------------------------
// Names and text from a file go into messages through these: escaped and cut, so a hostile
// or broken file can neither split the message line nor make it megabytes long.

/// ", got " and the value in brief (briefJson).
std::string got(const Json& j);
/// A name from the file in double quotes, escaped and cut.
std::string quote(const std::string& s);
/// A JSON pointer step: "/key" ("~" and "/" inside escaped, so the path stays unambiguous)
/// or "/index".
std::string step(const std::string& key);
std::string step(std::size_t index);
/// A number as messages write it (1000, 0.5, -36000).
std::string numberText(double v);
std::string lower(std::string s);

// --- hints -------------------------------------------------------------------------------

/// Edits between two names, case ignored, a swap of neighbours counting as one.
std::size_t editDistance(const std::string& a, const std::string& b);

/// What to tell the author after an unknown name: the near miss when there is one (typos are
/// the usual cause), else the list when it is short enough to read on one line. `what` names
/// the list ("known keys", "fields").
std::string hint(const std::string& name, const std::vector<std::string>& known, const char* what);

template <class M>
std::vector<std::string> keysOf(const M& m) {
  std::vector<std::string> out;
  out.reserve(m.size());
  for (auto& [k, v] : m) out.push_back(k);
  return out;
}

/// How an unknown key is answered: the near miss (else the list), or always the list (for a
/// few keys every author of that data has in front of them).
enum class KeyHint { Nearest, List };

/// "unknown key \"k\"" and its hint.
std::string unknownKey(const std::string& key, std::span<const char* const> allowed, KeyHint how);

// --- values --------------------------------------------------------------------------------
// Readers of one value: a DataError says what was expected; the caller adds the place.

void read(const Json& j, int& out);
void read(const Json& j, float& out);  // any finite number a float holds
void read(const Json& j, double& out);
void read(const Json& j, bool& out);
void read(const Json& j, std::string& out);
void read(const Json& j, Vec3& out);  // [x, y] or [x, y, z]; z is 0 when left out
void read(const Json& j, std::vector<std::string>& out);
void read(const Json& j, std::vector<float>& out);
void read(const Json& j, std::vector<int>& out);

/// What a number may be: checked as the double the file holds, before it is a float.
struct Range {
  double lo, hi;
  const char* what;    // "a position"
  bool above = false;  // lo itself is out
};

/// A name of a mode and the enum value it stands for.
struct Enum {
  const char* name;
  int value;
};

/// Checks the values of one document: every failure is a DataError "LEAD PATH: WHAT", PATH a
/// JSON pointer ("/" for the document itself).
class Checker {
 public:
  /// `lead` starts every message: "FILE: " for a file, "" when the caller adds its own place.
  explicit Checker(std::string lead) : lead_(std::move(lead)) {}

  [[noreturn]] void fail(const std::string& path, const std::string& what) const;

  /// Every key of an object must be one the reader knows: a typo never silently defaults.
  void keys(const Json& j, const std::string& path, std::span<const char* const> allowed,
            KeyHint how = KeyHint::Nearest) const;
  void keys(const Json& j, const std::string& path, std::initializer_list<const char*> allowed,
            KeyHint how = KeyHint::Nearest) const {
    keys(j, path, std::span<const char* const>(allowed.begin(), allowed.size()), how);
  }

  static const Json* member(const Json& j, const char* key);
  const Json& required(const Json& j, const char* key, const std::string& path) const;

  /// A value read as behaviour fields are, so messages read alike.
  template <class T>
  void value(const Json& v, const std::string& path, T& out) const {
    try {
      read(v, out);
    } catch (const DataError& e) {
      fail(path, e.what());
    }
  }
  template <class T>
  bool opt(const Json& j, const char* key, const std::string& path, T& out) const {
    auto* v = member(j, key);
    if (!v) return false;
    value(*v, path + step(key), out);
    return true;
  }
  template <class T>
  T req(const Json& j, const char* key, const std::string& path) const {
    T out{};
    value(required(j, key, path), path + step(key), out);
    return out;
  }

  /// A number within its range.
  float number(const Json& v, const std::string& path, const Range& r) const;
  bool optNumber(const Json& j, const char* key, const std::string& path, float& out, const Range& r) const;

  /// [x, y] or [x, y, z] within a range; z takes `z` when left out (1 for scales, 0 otherwise).
  Vec3 vec(const Json& v, const std::string& path, float z, const Range& r) const;
  bool optVec(const Json& j, const char* key, const std::string& path, Vec3& out, float z,
              const Range& r) const;

  /// "#rrggbb" (opaque) or "#rrggbbaa", as 0xRRGGBBAA.
  bool optColor(const Json& j, const char* key, const std::string& path, unsigned& out) const;

  /// The name of a mode, read case-insensitively: "pingPong" and "pingpong" are one mode.
  template <class E>
  bool optEnum(const Json& j, const char* key, const std::string& path, E& out,
               std::initializer_list<Enum> names, const char* what) const {
    int v = 0;
    if (!optEnumValue(j, key, path, v, names, what)) return false;
    out = static_cast<E>(v);
    return true;
  }

 private:
  bool optEnumValue(const Json& j, const char* key, const std::string& path, int& out,
                    std::initializer_list<Enum> names, const char* what) const;
  std::string lead_;
};

// --- documents -----------------------------------------------------------------------------

/// Parses a whole document. A repeated key, lists and objects nested more than kMaxNesting
/// deep and invalid JSON are DataErrors naming `file` and the place (a JSON pointer for a
/// repeated key, else the line and column).
Json parse(const std::string& text, const std::string& file);

/// The bytes of a file of at most `limit` bytes; a DataError naming it when it cannot be
/// opened or read, or is larger ("the file is N bytes; WHAT may have at most LIMIT bytes"). The
/// size is looked at before anything is read, so an oversized file costs nothing.
std::string readFile(const std::filesystem::path& file, std::uintmax_t limit, const char* what);

/// A byte count as messages write it: "16777216 bytes (16 MiB)", the MiB only when whole.
std::string bytesText(std::uintmax_t n);

/// nlohmann's message without its "[json.exception...] parse error at ...: " lead.
std::string parseReason(const std::string& what);

}  // namespace jsoncheck
}  // namespace snack
