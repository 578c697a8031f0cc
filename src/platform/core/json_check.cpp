#include "platform/core/json_check.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/core/printable.hpp"

namespace snack {

namespace jsoncheck {

// --- message parts -----------------------------------------------------------------------

std::string got(const Json& j) { return ", got " + briefJson(j); }

std::string quote(const std::string& s) { return inQuotes(s); }

// Builds one part of a JSON Pointer path, where "~" is written "~0" and "/" is written "~1", so
// the key "a/b" becomes "/a~1b". Escaping in a single pass keeps the "~" of an escape from being
// escaped again.
std::string step(const std::string& key) {
  std::string out(1, '/');
  std::string escaped;
  for (char c : key) {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  out += printable(escaped);
  return out;
}

std::string step(std::size_t index) {
  // Appended, not `"/" + std::to_string(i)`: that form trips a false -Wrestrict in GCC 12 at -O3.
  std::string out(1, '/');
  out += std::to_string(index);
  return out;
}

// Default stream formatting keeps six significant digits, so limits read as "0.5" rather than
// "0.500000".
std::string numberText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// --- hints -------------------------------------------------------------------------------

std::size_t editDistance(const std::string& a, const std::string& b) {
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  // One flat table with w cells per row: d[i * w + j] is the distance between the first i
  // characters of a and the first j of b. The first row and column are pure insertions or
  // deletions, and the last cell is the answer.
  const std::size_t w = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * w);
  for (std::size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t v = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                                d[(i - 1) * w + j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // Two neighbouring letters swapped count as one edit, so "psrite" is 1 away from "sprite"
      // and not 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        v = std::min(v, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = v;
    }
  return d.back();
}

// Suggests the nearest known name if it is close enough, otherwise lists the known names, and adds
// nothing when that list would be too long.
std::string hint(const std::string& name, const std::vector<std::string>& known, const char* what) {
  if (known.empty()) return std::string(" (there are no ") + what + ")";
  const std::string* best = nullptr;
  std::size_t bestD = 0;
  // The distance table grows with the product of both lengths, so overlong names are left out of
  // the comparison.
  if (name.size() <= kMaxHintName)
    for (auto& k : known) {
      if (k.size() > kMaxHintName) continue;
      const std::size_t d = editDistance(name, k);
      // The strict comparison keeps the earliest of equally near names.
      if (!best || d < bestD) best = &k, bestD = d;
    }
  // Allows a third of the name's length in edits, but at least one: a name of nine letters may be
  // 3 off, one of two letters 1 off.
  if (best && bestD <= std::max<std::size_t>(1, name.size() / 3))
    return " (did you mean " + quote(*best) + "?)";
  if (known.size() > 24) return "";
  std::string list;
  for (auto& k : known) list += (list.empty() ? "" : ", ") + printable(k);
  return std::string(" (") + what + ": " + list + ")";
}

std::string unknownKey(const std::string& key, std::span<const char* const> allowed, KeyHint how) {
  std::string out = "unknown key " + quote(key);
  if (how == KeyHint::Nearest) return out + hint(key, {allowed.begin(), allowed.end()}, "known keys");
  out += " (known keys: ";
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i) out += ", ";
    out += allowed[i];
  }
  return out + ")";
}

// --- values --------------------------------------------------------------------------------

namespace {

// A double beyond float's range cannot be converted (undefined), and an infinite speed or
// size would break whatever it reaches.
float toFloat(const Json& j) {
  const double d = j.get<double>();
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw DataError("number out of range" + got(j));
  return static_cast<float>(d);
}

}  // namespace

// Whole numbers written as floats are accepted, so 3.0 reads as 3 while 3.5 is refused. out
// changes only on success.
void read(const Json& j, int& out) {
  // Must come before the signed read: 18446744073709551615 would turn into -1 as a long long and
  // pass the range test below.
  if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
    throw DataError("integer out of range" + got(j));
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) throw DataError("integer out of range" + got(j));
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    // Range first: casting a huge or non-finite double to an integer is undefined.
    const double d = j.get<double>();
    if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX && d == std::trunc(d)) {
      out = static_cast<int>(d);
      return;
    }
  }
  throw DataError("expected an integer" + got(j));
}
void read(const Json& j, float& out) {
  if (!j.is_number()) throw DataError("expected a number" + got(j));
  out = toFloat(j);
}
void read(const Json& j, double& out) {
  if (!j.is_number()) throw DataError("expected a number" + got(j));
  out = j.get<double>();
}
void read(const Json& j, bool& out) {
  if (!j.is_boolean()) throw DataError("expected true or false" + got(j));
  out = j.get<bool>();
}
void read(const Json& j, std::string& out) {
  if (!j.is_string()) throw DataError("expected a string" + got(j));
  out = j.get<std::string>();
}
void read(const Json& j, Vec3& out) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3)
    throw DataError("expected [x, y] or [x, y, z]" + got(j));
  for (auto& v : j)
    if (!v.is_number()) throw DataError("expected [x, y] or [x, y, z] of numbers" + got(j));
  // Both conversions that can throw run before the assignment, so a number out of range leaves out
  // as it was. A missing z becomes 0.
  out = {toFloat(j[0]), toFloat(j[1]), j.size() == 3 ? toFloat(j[2]) : 0.0f};
}
void read(const Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) throw DataError("expected a list of strings" + got(j));
  // Old contents go before the elements are checked, so a throw midway leaves out holding just the
  // strings read so far.
  out.clear();
  for (auto& v : j) {
    if (!v.is_string()) throw DataError("expected a list of strings" + got(j));
    out.push_back(v.get<std::string>());
  }
}
void read(const Json& j, std::vector<float>& out) {
  if (!j.is_array()) throw DataError("expected a list of numbers" + got(j));
  out.clear();
  for (auto& v : j) {
    if (!v.is_number()) throw DataError("expected a list of numbers" + got(j));
    out.push_back(toFloat(v));
  }
}
void read(const Json& j, std::vector<int>& out) {
  if (!j.is_array()) throw DataError("expected a list of integers" + got(j));
  out.clear();
  for (auto& v : j) {
    int x = 0;
    // Uses the single-integer overload, so each element gets the same range check and 2.0 is
    // accepted; an error quotes the element, not the whole list.
    read(v, x);
    out.push_back(x);
  }
}

// --- Checker -------------------------------------------------------------------------------

void Checker::fail(const std::string& path, const std::string& what) const {
  // Does not return: required(), number() and optEnumValue() end on this call without a return
  // value. An empty path stands for the document root and is shown as "/".
  throw DataError(lead_ + (path.empty() ? std::string("/") : path) + ": " + what);
}

// Checks the keys of this one object only; nested objects need their own call. The first key not
// allowed ends the check.
void Checker::keys(const Json& j, const std::string& path, std::span<const char* const> allowed,
                   KeyHint how) const {
  if (!j.is_object()) fail(path, "expected an object" + got(j));
  for (auto& [k, v] : j.items()) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || k == a;
    if (!ok) fail(path + step(k), unknownKey(k, allowed, how));
  }
}

// The pointer leads into j, so it is valid only while j lives unchanged. On a value that is not an
// object, find yields end() and the result is null.
const Json* Checker::member(const Json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

const Json& Checker::required(const Json& j, const char* key, const std::string& path) const {
  if (auto* v = member(j, key)) return *v;
  fail(path, std::string("missing key \"") + key + "\"");
}

float Checker::number(const Json& v, const std::string& path, const Range& r) const {
  if (!v.is_number()) fail(path, "expected a number" + got(v));
  const double d = v.get<double>();
  // The comparison is done on the double, before narrowing. With r.above the lower limit itself is
  // excluded: for 0 to 10, a 0 fails and a 10 passes.
  if ((r.above ? d > r.lo : d >= r.lo) && d <= r.hi) return static_cast<float>(d);
  fail(path, std::string("expected ") + r.what +
                 (r.above ? " above " + numberText(r.lo) + " and at most " + numberText(r.hi)
                          : " from " + numberText(r.lo) + " to " + numberText(r.hi)) +
                 got(v));
}

// An absent key leaves out untouched, so a default set by the caller stands; the result tells
// whether the key was there.
bool Checker::optNumber(const Json& j, const char* key, const std::string& path, float& out,
                        const Range& r) const {
  auto* v = member(j, key);
  if (v) out = number(*v, path + step(key), r);
  return v != nullptr;
}

Vec3 Checker::vec(const Json& v, const std::string& path, float z, const Range& r) const {
  bool ok = v.is_array() && (v.size() == 2 || v.size() == 3);
  for (std::size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_number();
  if (!ok) fail(path, "expected [x, y] or [x, y, z] of numbers" + got(v));
  // z fills in when the array has two numbers and is not range-checked itself.
  Vec3 out{0, 0, z};
  // Each component is checked with its index in the path, so a bad y under "/size" is reported at
  // "/size/1".
  for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = number(v[i], path + step(i), r);
  return out;
}

bool Checker::optVec(const Json& j, const char* key, const std::string& path, Vec3& out, float z,
                     const Range& r) const {
  auto* v = member(j, key);
  // With two numbers given, the third component becomes the argument z, not the one out held
  // before.
  if (v) out = vec(*v, path + step(key), z, r);
  return v != nullptr;
}

bool Checker::optColor(const Json& j, const char* key, const std::string& path, unsigned& out) const {
  auto* v = member(j, key);
  if (!v) return false;
  // A value that is not a string becomes an empty one here, so the length test below rejects it
  // with the same message.
  const std::string s = v->is_string() ? v->get<std::string>() : std::string();
  bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!ok) fail(path + step(key), "expected a colour \"#rrggbb\" or \"#rrggbbaa\"" + got(*v));
  // The checks above leave six or eight hex digits, so stoul neither throws nor exceeds 32 bits.
  unsigned c = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
  // Six digits get full alpha in the low byte: "#ff8000" becomes 0xff8000ff.
  out = s.size() == 7 ? (c << 8) | 0xffu : c;
  return true;
}

bool Checker::optEnumValue(const Json& j, const char* key, const std::string& path, int& out,
                           std::initializer_list<Enum> names, const char* what) const {
  auto* v = member(j, key);
  if (!v) return false;
  // Built before the checks because both error messages show the accepted names.
  std::string list;
  for (auto& n : names) list += std::string(list.empty() ? "" : ", ") + n.name;
  if (!v->is_string()) fail(path + step(key), std::string("expected ") + what + " (" + list + ")" + got(*v));
  // Both sides are lowered, so case does not matter; the error below still quotes the value as
  // written.
  const std::string s = lower(v->get<std::string>());
  for (auto& n : names)
    if (s == lower(n.name)) {
      out = n.value;
      return true;
    }
  fail(path + step(key), std::string("unknown ") + what + " " + quote(v->get<std::string>()) + " (" + list + ")");
}

// --- documents -----------------------------------------------------------------------------

namespace {

// Line and column (both from 1) of the character at a byte offset.
std::pair<std::size_t, std::size_t> lineColumn(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  return {line, offset - lineStart + 1};
}

// Thrown by the parse at a list or object nested too deep; parse() finds where it is.
struct TooDeep {};

// JSON itself lets a key repeat and keeps the last value: a pasted block with a second
// "sprite", or a second group "3", would silently drop the first. The parse watches for it,
// and stops a file nested deeper than the readers (and messages) may recurse. It sees the
// parser's events on their way to nlohmann's own document builder: nlohmann's callback parse
// would do the same checks but looks over the whole enclosing list after every object in it,
// which makes a long list of objects cost the square of its length.
class CheckedBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;
  CheckedBuilder(Json& result, const std::string& file) : build_(result, true), file_(file) {}

  bool null() { return counted(build_.null()); }
  bool boolean(bool v) { return counted(build_.boolean(v)); }
  bool number_integer(Json::number_integer_t v) { return counted(build_.number_integer(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return counted(build_.number_unsigned(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return counted(build_.number_float(v, s)); }
  bool string(Json::string_t& v) { return counted(build_.string(v)); }
  bool binary(Json::binary_t& v) { return counted(build_.binary(v)); }
  bool start_object(std::size_t n) {
    opened(false);
    return build_.start_object(n);
  }
  bool key(Json::string_t& k) {
    Frame& f = stack_.back();
    f.key = k;
    if (!f.keys.insert(f.key).second)
      throw DataError(file_ + ": " + path() + ": the key " + quote(f.key) + " appears twice");
    return build_.key(k);
  }
  bool end_object() { return closed(build_.end_object()); }
  bool start_array(std::size_t n) {
    opened(true);
    return build_.start_array(n);
  }
  bool end_array() { return closed(build_.end_array()); }
  template <class E>
  bool parse_error(std::size_t at, const std::string& token, const E& ex) {
    return build_.parse_error(at, token, ex);  // throws it
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  void opened(bool array) {
    if (stack_.size() >= static_cast<std::size_t>(kMaxNesting)) throw TooDeep{};
    stack_.push_back({array, 0, {}, {}});
  }
  bool closed(bool ok) {
    stack_.pop_back();
    return counted(ok);
  }
  bool counted(bool ok) {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return ok;
  }
  std::string path() const {
    std::string out;
    for (auto& f : stack_) out += f.array ? step(f.index) : step(f.key);
    return out;
  }
  Builder build_;
  const std::string& file_;
  std::vector<Frame> stack_;
};

// Scans the text as JSON's lexer does, outside strings only: `visit(offset, c)` sees every
// other byte and returns true to stop there. Used after a parse failed, to find the place
// nlohmann does not report.
template <class F>
std::size_t scanJson(const std::string& text, F visit) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (visit(i, c)) {
      return i;
    }
  }
  return std::string::npos;
}

// The list or object that opens one level more than the nesting limit.
std::size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  return scanJson(text, [&](std::size_t, char c) {
    // Counts as DuplicateKeys does, so it stops at the same bracket that made the parse throw.
    if (c == '[' || c == '{') return ++depth > kMaxNesting;
    if (c == ']' || c == '}') --depth;
    return false;
  });
}

// The first number beyond a double's range (nlohmann reports it without a place), and its text.
std::pair<std::size_t, std::string> hugeNumberAt(const std::string& text) {
  std::string token;
  const std::size_t at = scanJson(text, [&](std::size_t i, char c) {
    if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) return false;
    // Only the first character of a number is examined. In "12" the "2" is passed over because a
    // digit precedes it.
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.' ||
                  text[i - 1] == '+' || text[i - 1] == '-'))
      return false;  // inside a number already looked at
    const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
    token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    // strtod returns infinity on overflow, so "1e999" stops the scan while "1e300" lets it go on.
    return !std::isfinite(std::strtod(token.c_str(), nullptr));
  });
  return {at, at == std::string::npos ? std::string() : token};
}

}  // namespace

std::string parseReason(const std::string& what) {
  const auto at = what.find("parse error");
  if (at == std::string::npos) return what;
  const auto colon = what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

Json parse(const std::string& text, const std::string& file) {
  auto at = [&](std::size_t offset) {
    const auto [line, column] = lineColumn(text, offset);
    return file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  };
  try {
    Json doc;
    CheckedBuilder builder(doc, file);
    Json::sax_parse(text, &builder);
    return doc;
  } catch (const TooDeep&) {
    throw DataError(at(tooDeepAt(text)) + "lists and objects nested more than " + std::to_string(kMaxNesting) +
                    " deep");
  } catch (const Json::parse_error& e) {
    // nlohmann counts the bytes read up to and including the offending one. Its message
    // quotes the last token read, which may be a whole long string: it is cut.
    throw DataError(at(e.byte == 0 ? 0 : e.byte - 1) + "invalid JSON: " + printable(parseReason(e.what()), 160));
  } catch (const Json::out_of_range& e) {
    const auto [offset, token] = hugeNumberAt(text);
    if (offset == std::string::npos) throw DataError(file + ": invalid JSON: " + printable(e.what(), 160));
    throw DataError(at(offset) + "invalid JSON: number out of range, got " + printable(token));
  }
}

std::string bytesText(std::uintmax_t n) {
  std::string out = std::to_string(n) + " bytes";
  constexpr std::uintmax_t kMiB = 1u << 20;
  if (n >= kMiB && n % kMiB == 0) out += " (" + std::to_string(n / kMiB) + " MiB)";
  return out;
}

std::string readFile(const std::filesystem::path& file, std::uintmax_t limit, const char* what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": cannot open the file");
  auto tooBig = [&](const std::string& size) {
    throw DataError(file.string() + ": the file is " + size + "; " + what + " may have at most " + bytesText(limit));
  };
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > limit) tooBig(std::to_string(size) + " bytes");
  std::string out;
  if (!ec) out.reserve(static_cast<std::size_t>(size));
  // Read in pieces up to the limit: a file that grows meanwhile, or has no size (a pipe),
  // is still never read past it.
  char piece[1 << 16];
  while (in.read(piece, sizeof piece), in.gcount() > 0) {
    out.append(piece, static_cast<std::size_t>(in.gcount()));
    if (out.size() > limit) tooBig("more than " + std::to_string(limit) + " bytes");
  }
  if (in.bad()) throw DataError(file.string() + ": cannot read the file");
  return out;
}

}  // namespace jsoncheck
}  // namespace snack
