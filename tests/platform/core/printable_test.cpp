/*
 * Runs printable over plain, broken and overlong byte strings and checks the exact text that comes
 * out, then does the same for inQuotes, which escapes quotes and backslashes and puts its own
 * quotes around the result.
 */
#include "platform/core/printable.hpp"

#include <gtest/gtest.h>

namespace snack {
namespace {

struct Case {
  const char* name;
  std::string in;
  // Counted in characters, not bytes: with 2, three two-byte characters keep their first four
  // bytes and gain "...".
  std::size_t max;
  std::string out;
};

TEST(Printable, EscapesAndCutsUntrustedText) {
  const Case cases[] = {
      {"plain text is kept", "water1", 48, "water1"},
      {"control bytes are escaped", std::string("a\nb\tc\0d", 7), 48, "a\\nb\\tc\\x00d"},
      {"invalid UTF-8 is escaped byte by byte", "\xC3(x\xFF", 48, "\\xC3(x\\xFF"},
      {"a cut never splits a character", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},
      {"a four-byte character counts once", "\xF0\x9F\x8D\xA9!", 1, "\xF0\x9F\x8D\xA9..."},
      {"a surrogate is not valid UTF-8", "\xED\xA0\x80", 48, "\\xED\\xA0\\x80"},
      {"a long text is cut", std::string(100000, 'a'), 5, "aaaaa..."},
      {"text of exactly the limit is not cut", "abcde", 5, "abcde"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in, c.max), c.out) << c.name;
}

TEST(Printable, QuotedEscapesQuotesAndBackslashes) {
  EXPECT_EQ(inQuotes("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(inQuotes(std::string(60, 'x'), 3), "\"xxx...\"");
}

}  // namespace
}  // namespace snack
