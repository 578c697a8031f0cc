// The checked parse of long documents: every value of a long list kept in order, a fault at
// its end found at its exact place, and the parse growing with the length of the list.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/errors.hpp"
#include "platform/core/json_check.hpp"

namespace snack {
namespace {

// One entry of every kind the parser reports, so the place counts each of them.
constexpr const char* kEntries[] = {"{}", "[]", "1", "-2", "1.5", "\"s\"", "null", "true", R"({"a": [0]})"};
constexpr int kKinds = sizeof kEntries / sizeof kEntries[0];

std::string longList(int n, const std::string& last) {
  std::string out = R"({"objects": [)";
  for (int i = 0; i < n; ++i) {
    out += kEntries[i % kKinds];
    out += ',';
  }
  return out + last + "]}";
}

std::string errorOf(const std::string& text) {
  try {
    jsoncheck::parse(text, "f.json");
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(CheckedParse, ALongListKeepsEveryValueInOrder) {
  constexpr int n = 20'000;
  const jsoncheck::Json doc = jsoncheck::parse(longList(n, "{}"), "f.json");
  const auto& list = doc.at("objects");
  ASSERT_EQ(list.size(), static_cast<std::size_t>(n + 1));
  for (int i = 0; i < n; ++i) ASSERT_EQ(list[i], jsoncheck::Json::parse(kEntries[i % kKinds])) << i;
}

TEST(CheckedParse, AFaultAtTheEndOfALongListIsFoundAtItsPlace) {
  constexpr int n = 20'000;
  const std::string head = longList(n, "");
  const std::string deep = std::string(64, '[') + std::string(64, ']');
  const struct {
    std::string last, message;
  } cases[] = {
      {R"({"a": 1, "a": 2})", "f.json: /objects/20000/a: the key \"a\" appears twice"},
      {R"([0, {"b": {"c": 1, "c": 2}}])", "f.json: /objects/20000/1/b/c: the key \"c\" appears twice"},
      // The document and its list are two levels: 62 more fit, the 63rd does not.
      {deep, "f.json: line 1, column " + std::to_string(head.size() - 2 + 63) +
                 ": lists and objects nested more than 64 deep"},
      {"1e99999", "f.json: line 1, column " + std::to_string(head.size() - 1) +
                      ": invalid JSON: number out of range, got 1e99999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(errorOf(longList(n, c.last)), c.message);
  }
  EXPECT_EQ(errorOf(longList(n, std::string(62, '[') + std::string(62, ']'))), "(no error)");
}

// Timings mean something only optimised, without sanitizers.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// This thread's least processor time over a few parses: neither other work on the machine
// nor one cold run counts.
double bestParseSeconds(const std::string& text) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const double t0 = threadSeconds();
    const jsoncheck::Json doc = jsoncheck::parse(text, "f.json");
    best = std::min(best, threadSeconds() - t0);
  }
  return best;
}

TEST(CheckedParse, AListOfObjectsParsesInTimeInStepWithItsLength) {
  if (!kOptimised) GTEST_SKIP() << "timings are read in optimised builds without sanitizers";
  auto objects = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i ? ",{}" : "{}";
    return s + "]";
  };
  // Sixteen times the objects: linear work takes some 16 to 30 times as long, a look over the
  // whole list after each object (as nlohmann's callback parse does) 256 times.
  const double small = bestParseSeconds(objects(4'096)), large = bestParseSeconds(objects(65'536));
  EXPECT_LT(large / small, 64.0) << "4,096 objects: " << small * 1e3 << " ms, 65,536: " << large * 1e3 << " ms";
}

}  // namespace
}  // namespace snack
