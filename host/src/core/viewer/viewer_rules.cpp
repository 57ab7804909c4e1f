/*
 * Cleans a requested title, decides whether a link may be loaded and computes a start position,
 * with no state kept between calls. Titles are decoded into code points with byte ranges, so
 * trimming and cutting valid text never splits a character. Links are tested for syntax, scheme,
 * host and allowed name in that order, and the first failure picks the error text.
 */
#include "core/viewer/viewer_rules.h"

#include <algorithm>
#include <cmath>

#include "core/net/url.h"

namespace velmora::viewer {
namespace {

// Unicode White_Space.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Char {
  char32_t code;
  std::size_t begin, end;  // byte range
};

// Decodes UTF-8; a malformed byte counts as one character of its own.
std::vector<Char> decode(std::string_view s) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text falls back to one byte, which keeps the reads of
    // s[i + k] in range.
    if (i + len > s.size()) len = 1;
    // The mask keeps the lead byte's payload bits: for two bytes 0x7F >> 2 is 0x1F, the low five.
    char32_t code = len == 1 ? b : (b & (0x7F >> len));
    for (std::size_t k = 1; k < len; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back({code, i, i + len});
    i += len;
  }
  return out;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string windowTitle(std::string_view requested) {
  auto chars = decode(requested);
  std::size_t first = 0, last = chars.size();
  while (first < last && isWhiteSpace(chars[first].code)) ++first;
  while (last > first && isWhiteSpace(chars[last - 1].code)) --last;
  if (first == last) return kDefaultTitle;
  // The limit counts code points, not bytes: 80 Cyrillic letters pass whole at 160 bytes.
  last = std::min(last, first + kTitleMaxChars);
  return std::string(requested.substr(chars[first].begin, chars[last - 1].end - chars[first].begin));
}

bool isAllowedHost(std::string_view host, const std::vector<std::string>& allowed) {
  std::string h;
  for (char c : host) h += lower(c);
  for (const auto& name : allowed) {
    std::string n;
    for (char c : name) n += lower(c);
    // An empty name is a suffix of everything and would match a host that ends in a dot.
    if (n.empty()) continue;
    if (h == n) return true;
    // The dot must stand right before the suffix: "maps.example.com" matches "example.com",
    // "myexample.com" does not.
    if (h.size() > n.size() && h.ends_with(n) && h[h.size() - n.size() - 1] == '.') return true;
  }
  return false;
}

LinkCheck checkLink(std::string_view text, const std::vector<std::string>& allowed) {
  auto url = net::parseUrl(text);
  if (!url) return {std::nullopt, kBadLinkText};
  if (url->scheme != "http" && url->scheme != "https") return {std::nullopt, kSchemeText};
  if (url->host.empty()) return {std::nullopt, kNoHostText};
  if (!isAllowedHost(url->host, allowed)) return {std::nullopt, kHostText};
  return {url->href(), {}};
}

Position newWindowPosition(const std::optional<WorkArea>& area) {
  if (!area) return {24, 120};
  // Scales below 1 count as 1, which also rules out a division by zero.
  const double s = std::max(1.0, area->scale);
  const double w = area->width / s, h = area->height / s;
  // 608 is kWidth plus 24 on both sides; a narrower area gets no left margin.
  const double x = area->x / s + (w > 608 ? 24 : 0);
  // A 1920x1080 area at scale 2 is 540 high here, so y is 540 - 430 - 24 = 86 below its top.
  const double y = area->y / s + std::max(h - kHeight - 24, 24.0);
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

}  // namespace velmora::viewer
