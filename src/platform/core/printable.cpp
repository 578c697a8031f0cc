#include "platform/core/printable.hpp"

#include <cstdio>

namespace snack {

Utf8Char utf8At(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  std::size_t n;
  char32_t cp;
  if (c < 0x80) return {c, 1};
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u;
  else return {};
  if (i + n > text.size()) return {};
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0u) != 0x80u) return {};
    cp = (cp << 6) | (b(i + k) & 0x3Fu);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return {};
  return {cp, n};
}

namespace {

std::string escape(std::string_view text, std::size_t maxChars, bool withQuotes) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (chars == maxChars) {
      out += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8At(text, i).length;
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
    } else if (n == 1 && c >= 0x20 && c != 0x7F) {
      if (withQuotes && (c == '"' || c == '\\')) out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else {
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
      }
      ++i;
    }
    ++chars;
  }
  return out;
}

}  // namespace

std::string printable(std::string_view text, std::size_t maxChars) { return escape(text, maxChars, false); }

std::string inQuotes(std::string_view text, std::size_t maxChars) {
  // Appended, not `"\"" + escape(...)`: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string out(1, '"');
  out += escape(text, maxChars, true);
  out += '"';
  return out;
}

}  // namespace snack
