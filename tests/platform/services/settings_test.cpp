// Settings, web addresses and URL encoding.
#include "platform/services/settings.hpp"

#include <gtest/gtest.h>

#include "platform/core/errors.hpp"

namespace snack {
namespace {

// --- settings and URLs -------------------------------------------------------------------

TEST(SettingsTest, EverySettingIsSetByItsName) {
  Settings s;
  for (const auto& [name, value] : Settings{}.all()) {
    SCOPED_TRACE(name);
    const std::string v = name == "grownUpsGate" ? "off"
                          : name == "language"  ? "pt-BR"
                          : name.find("Host") != std::string::npos || name.find("social") == 0
                              ? "https://changed.example.org/" + name
                              : "changed-" + name;
    EXPECT_TRUE(s.set(name, v));
    bool found = false;
    for (const auto& [n2, v2] : s.all())
      if (n2 == name) found = (v2 == v);
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(s.all().size(), 10u);
  EXPECT_FALSE(s.set("storehost", "https://x.example.com"));  // names are exact
}

TEST(SettingsTest, AHostMustBeAPlainWebAddress) {
  Settings s;
  const std::vector<std::string> bad = {"",
                                        "play.example.com",
                                        "ftp://play.example.com",
                                        "javascript:alert(1)",
                                        "https://",
                                        "https:///path",
                                        "https://a.example.com/x?y=1",
                                        "https://a.example.com#top",
                                        "https://a.example.com/\"x",
                                        "https://a example.com",
                                        "https://a.example.com\n"};
  for (const auto& v : bad) {
    SCOPED_TRACE(v);
    EXPECT_THROW(s.set("storeHost", v), DataError);
    EXPECT_THROW(s.set("privacyHost", v), DataError);
  }
  EXPECT_EQ(s.storeHost, Settings{}.storeHost);  // a refused value changes nothing
  EXPECT_TRUE(s.set("storeHost", "https://store-1.example.com:8443/apps/"));
  EXPECT_EQ(s.storeHost, "https://store-1.example.com:8443/apps");
  EXPECT_TRUE(s.set("storeHost", "https://store.example.com:8080/"));
  EXPECT_EQ(s.storeHost, "https://store.example.com:8080");  // the paths the game appends start with '/'
  EXPECT_TRUE(s.set("socialPage1", "https://social.example.com/page?id=1"));
  EXPECT_THROW(s.set("socialPage2", "file:///etc/passwd"), DataError);
  try {
    s.set("privacyHost", "nope");
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("privacyHost"), std::string::npos) << e.what();
  }
}

TEST(SettingsTest, WebAddressesAreParsedNotScannedForBadCharacters) {
  // Each is refused as a host and as a page, with the reason in the message.
  const struct {
    const char* value;
    const char* reason;
  } refused[] = {
      {"https://user:pw@evil.com", "a user name or password (...@) is not allowed"},
      {"https://@", "a user name or password (...@) is not allowed"},
      {"https://good.example.com@evil.com/", "a user name or password (...@) is not allowed"},
      {"https://a.com|x", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://a_b.com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://-a.com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://a..com", "the host name is not letters, digits, dots and inner hyphens"},
      {"https://:443", "the host name is missing"},
      {"https://a.com:", "the port is not a number from 1 to 65535"},
      {"https://a.com:0", "the port is not a number from 1 to 65535"},
      {"https://a.com:65536", "the port is not a number from 1 to 65535"},
      {"https://a.com:80x", "the port is not a number from 1 to 65535"},
      {"https://a.com/a|b", "the character \"|\" is not allowed in the path"},
      {"https://a.com/it's", "the character \"'\" is not allowed in the path"},
      {"https://a.com/%zz", "a '%' without two hex digits is not allowed in the path"},
      {"https://a.com/%4", "a '%' without two hex digits is not allowed in the path"},
      {"https://a.com/a b", "the character \" \" is not allowed in the path"},
      {"HTTPS://a.com", "it does not start with https://"},
      {"ftp://a.com", "it does not start with https://"},
      // The privacy page and the store are reached by a parent: secure, public names only.
      {"http://a.com/privacy", "it is not a secure address (https://)"},
      {"https://localhost/", "the host is not a name on the web"},
      {"https://localhost:8080", "the host is not a name on the web"},
      {"https://intranet", "the host is not a name on the web"},
      {"https://127.0.0.1/", "the host is not a name on the web"},
      {"https://2130706433/", "the host is not a name on the web"},
      {"https://0x7f.1/", "the host is not a name on the web"},
      {"https://10.0.0.255", "the host is not a name on the web"},
      {"https://[::1]/", "the host name is not letters, digits, dots and inner hyphens"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    Settings s;
    for (const char* name : {"storeHost", "socialPage1"}) {
      try {
        s.set(name, c.value);
        ADD_FAILURE() << name << " took it";
      } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(std::string("setting ") + name + ": ", 0), 0u) << e.what();
      }
    }
  }
  // Pages may carry a query and a fragment; hosts may not, since the game appends its own.
  Settings s;
  for (const char* ok : {"https://a.com/p?id=1&x=%20y#top", "https://0x7f.example.com:8080/", "https://a.co/~me/(1)",
                         "https://a.com/~me/(1)"})
    EXPECT_TRUE(s.set("socialPage2", ok)) << ok;
  EXPECT_EQ(s.socialPage2, "https://a.com/~me/(1)");
  EXPECT_THROW(s.set("storeHost", "https://a.com/p?id=1"), DataError);
  EXPECT_THROW(s.set("socialPage2", "https://a.com/p?id=<1>"), DataError);
}

TEST(PercentEncode, UnreservedStayEverythingElseIsEncoded) {
  // Works byte by byte, so one accented letter gives two escapes. '%' itself becomes %25, or the
  // result could not be decoded. The explicit length of 2 keeps the leading NUL in the input.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"com.snackcart.game", "com.snackcart.game"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"Snack Cart", "Snack%20Cart"},
      {"Snack+Cart", "Snack%2BCart"},
      {"a&b=c?d#e/f%", "a%26b%3Dc%3Fd%23e%2Ff%25"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {std::string("\x00\n", 2), "%00%0A"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in;
}

}  // namespace
}  // namespace snack
