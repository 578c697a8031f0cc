// The ad sequences' reader: places and values in its messages come out as one short line.
#include "ads/ad_sequence.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/errors.hpp"

namespace snack {
namespace {

std::string errorOf(const std::string& text) {
  try {
    readAdSequences(nlohmann::json::parse(text));
  } catch (const DataError& e) {
    return e.what();
  }
  return "no error";
}

TEST(AdSequenceData, KeysAndValuesFromTheFileAreEscapedAndCut) {
  const std::string known = " (known keys: adSequence, failOver, skipFirst)";
  const std::string networks =
      "expected an ad network (EMPTY, ADMOBINTERSTITIAL, CHARTBOOST, NIMBOADS, NIMBOADSREWARDEDVIDEO, "
      "CHARTBOOSTREWARDEDVIDEO)";
  struct Case {
    const char* doc;
    std::string message;
  };
  const Case cases[] = {
      // A line break in a key would split the message line.
      {R"([{"adSequence": ["EMPTY"], "skip\nFirst": true}])",
       "/0/skip\\nFirst: unknown key \"skip\\nFirst\"" + known},
      // A slash in a key is a JSON pointer step of its own unless escaped.
      {R"([{"adSequence": ["EMPTY"], "a/b": 1}])", "/0/a~1b: unknown key \"a/b\"" + known},
      // A long value is shown in brief.
      {R"([{"adSequence": ["EMPTY"], "failOver": "NIMBOADSNIMBOADSNIMBOADSNIMBOADSNIMBOADSNIMBOADS"}])",
       "/0/failOver: " + networks + ", got \"NIMBOADSNIMBOADSNIMBOADSNIMBOADSNIMBOAD..."},
      // The plain messages stay as they were.
      {R"([{"adSequence": ["EMPTY"], "skipFirst": "no"}])", "/0/skipFirst: expected true or false, got \"no\""},
      {R"([3])", "/0: expected an ad sequence object, got 3"},
      {R"({})", "expected a list of ad sequences, got {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(errorOf(c.doc), c.message);
  }
}

}  // namespace
}  // namespace snack
