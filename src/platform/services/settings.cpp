#include "platform/services/settings.hpp"
#include "platform/services/texts.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/core/errors.hpp"
#include "platform/core/printable.hpp"

namespace snack {

namespace {

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// RFC 1123 host names (and dotted IPv4): labels of letters, digits and inner hyphens.
bool validHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const auto dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; })) return false;
    if (dot == host.size()) return true;
    start = dot + 1;
  }
}

bool validPort(std::string_view port) {
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int n = std::stoi(std::string(port));
  return n >= 1 && n <= 65535;
}

// The first character of `part` that is not an RFC 3986 path character (or one of `extra`),
// or a '%' without two hex digits; npos when there is none. The single quote, legal there, is
// left out: addresses go to the system's URL opener.
std::size_t badUrlChar(std::string_view part, std::string_view extra) {
  static constexpr std::string_view kAllowed = "-._~!$&()*+,;=:@";
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%') {
      if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return i;
      i += 2;
    } else if (!isAlnum(c) && kAllowed.find(c) == std::string_view::npos && extra.find(c) == std::string_view::npos) {
      return i;
    }
  }
  return std::string_view::npos;
}

// A name on the public web: at least two labels, the last with a letter in it. That leaves out
// a machine of the local network ("localhost", "printer") and an address written as numbers,
// in any of the forms a URL opener reads ("127.0.0.1", "2130706433", "0x7f.1").
bool publicName(std::string_view host) {
  const auto dot = host.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = host.substr(dot + 1);
  return std::any_of(last.begin(), last.end(), [](char c) { return isAlnum(c) && !(c >= '0' && c <= '9'); });
}

// What keeps `v` from being an absolute https address on the public web, or empty when it is
// one. A host takes a path at most: the game appends its own path and query to it.
std::string urlProblem(std::string_view v, bool isPage) {
  std::string_view rest;
  if (v.starts_with("https://"))
    rest = v.substr(8);
  else if (v.starts_with("http://"))
    return "it is not a secure address (https://)";
  else
    return "it does not start with https://";
  const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  if (authority.find('@') != std::string_view::npos) return "a user name or password (...@) is not allowed";
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return "the host name is missing";
  if (!validHost(host)) return "the host name is not letters, digits, dots and inner hyphens";
  if (!publicName(host))
    return "the host is not a name on the web (a dot and a letter in its last part; no localhost, no numbers)";
  if (colon != std::string_view::npos && !validPort(authority.substr(colon + 1)))
    return "the port is not a number from 1 to 65535";
  rest.remove_prefix(authorityEnd);

  const auto queryAt = std::min(rest.find_first_of("?#"), rest.size());
  struct Part {
    const char* name;
    std::string_view text;
    std::string_view extra;
  };
  std::vector<Part> parts = {{"path", rest.substr(0, queryAt), "/"}};
  if (queryAt < rest.size()) {
    if (!isPage) return "a query (?) or fragment (#) is not allowed";
    std::string_view tail = rest.substr(queryAt);
    if (tail.front() == '?') {
      const auto hash = std::min(tail.find('#'), tail.size());
      parts.push_back({"query", tail.substr(1, hash - 1), "/?"});
      tail.remove_prefix(hash);
    }
    if (!tail.empty()) parts.push_back({"fragment", tail.substr(1), "/?"});
  }
  for (const Part& p : parts)
    if (const auto bad = badUrlChar(p.text, p.extra); bad != std::string_view::npos)
      return std::string(p.text[bad] == '%' ? "a '%' without two hex digits" : "the character " + inQuotes(p.text.substr(bad, 1))) +
             " is not allowed in the " + p.name;
  return {};
}

// A host is the start of addresses the game builds: the path and query are appended to it.
std::string checkedHost(const std::string& name, const std::string& value) {
  std::string v = value;
  while (v.size() > 1 && v.back() == '/') v.pop_back();
  if (const std::string problem = urlProblem(v, false); !problem.empty())
    throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not a web host: " + problem +
                    " (expected https://, a host name, an optional :port and path)");
  return v;
}

// A page is opened as it is given; empty means there is no such page.
std::string checkedPage(const std::string& name, const std::string& value) {
  if (value.empty()) return value;
  if (const std::string problem = urlProblem(value, true); !problem.empty())
    throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not a web address: " + problem +
                    " (expected https://, a host name, an optional :port, path and query)");
  return value;
}

bool checkedSwitch(const std::string& name, const std::string& value) {
  if (value == "on") return true;
  if (value == "off") return false;
  throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not on or off");
}

// A preferred language as a device names it ("hi", "pt-BR"); empty leaves it to the device.
std::string checkedLanguage(const std::string& name, const std::string& value) {
  if (value.empty() || !languageOf(value).empty()) return value;
  throw DataError("setting " + name + ": " + inQuotes(value, 80) + " is not a language (expected a code such as en, hi or pt-BR)");
}

}  // namespace

bool Settings::set(const std::string& name, const std::string& value) {
  if (name == "storeHost")
    storeHost = checkedHost(name, value);
  else if (name == "privacyHost")
    privacyHost = checkedHost(name, value);
  else if (name == "packageId")
    packageId = value;
  else if (name == "developerId")
    developerId = value;
  else if (name == "adGameId")
    adGameId = value;
  else if (name == "socialPage1")
    socialPage1 = checkedPage(name, value);
  else if (name == "socialPage2")
    socialPage2 = checkedPage(name, value);
  else if (name == "fontPath")
    fontPath = value;
  else if (name == "grownUpsGate")
    grownUpsGate = checkedSwitch(name, value);
  else if (name == "language")
    language = checkedLanguage(name, value);
  else
    return false;
  return true;
}

std::vector<std::pair<std::string, std::string>> Settings::all() const {
  return {{"storeHost", storeHost},     {"privacyHost", privacyHost}, {"packageId", packageId},
          {"developerId", developerId}, {"adGameId", adGameId},       {"socialPage1", socialPage1},
          {"socialPage2", socialPage2}, {"fontPath", fontPath}, {"grownUpsGate", grownUpsGate ? "on" : "off"},
          {"language", language}};
}

std::string percentEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

}  // namespace snack
