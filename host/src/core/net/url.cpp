/*
 * Parses an absolute address into a Url with its parts normalised, and writes it back as text.
 * parseUrl cleans the input, reads the scheme, cuts off fragment and query, then the authority,
 * and leaves the rest as the path. The scheme is settled first because special schemes treat
 * backslashes, hosts and paths differently. parseHost, parsePath and encode turn the raw parts
 * into their stored form, so href() can join them without further escaping. A part that is refused
 * gives nullopt for the whole address.
 */
#include "core/net/url.h"

#include <arpa/inet.h>
#include <glib.h>

#include <cstdint>
#include <vector>

namespace velmora::net {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Empty for a scheme without a known port. That differs from any port text, so parseUrl then keeps
// the port as given.
std::string_view defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

// Special schemes take a backslash as a slash, have their host read as a domain, and end up with a
// path of at least "/".
bool isSpecial(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

enum class Set { Fragment, Query, SpecialQuery, Path, Userinfo };

// The percent sign is in none of the sets, so an escape already present stays as it is: %20 does
// not become %2520.
bool needsEncoding(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case Set::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Set::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case Set::SpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case Set::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
    case Set::Userinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
             c == ']' || c == '^' || c == '|';
  }
  return false;
}

std::string encode(std::string_view text, Set set) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Taken as unsigned, so that the shift gives an index from 0 to 15. Encoding goes byte by byte:
  // é in UTF-8 becomes %C3%A9.
  for (unsigned char c : text) {
    if (needsEncoding(c, set)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or malformed escape, such as %4 at the end or %zz, is copied as written.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One IPv4 part: decimal, 0x hexadecimal or 0 octal. nullopt when it is not a number.
std::optional<std::uint64_t> ipv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  // 0x1F gives 31 and 010 gives 8, while 08 is refused because 8 is not an octal digit.
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int d = hexValue(c);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // saturate: stays out of range
  }
  return value;
}

// The labels between dots, empty ones included.
std::vector<std::string_view> dotParts(std::string_view host) {
  // Ends up with at least one element, even for an empty host, so back() is valid on the result.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= host.size(); ++index)
    if (index == host.size() || host[index] == '.') {
      parts.push_back(host.substr(start, index - start));
      start = index + 1;
    }
  return parts;
}

// Decides whether a host has to be an IPv4 address. A last label of digits alone is enough, even
// one that ipv4Number refuses: a.09 goes to parseIpv4 and fails there instead of passing as a
// name.
bool endsInNumber(std::string_view host) {
  std::vector<std::string_view> parts = dotParts(host);
  if (!parts.empty() && parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && [&] {
        for (char c : last)
          if (!isDigit(c)) return false;
        return true;
      }())
    return true;
  return ipv4Number(last).has_value() && last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
}

// nullopt: failure.
std::optional<std::string> parseIpv4(std::string_view host) {
  std::vector<std::string_view> parts = dotParts(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4Number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes the earlier ones leave. In 1.2 it may go up to 256^3 - 1,
  // and the result is 1 * 256^3 + 2, written 1.0.0.2.
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    std::uint64_t shift = 1;
    for (std::size_t k = 0; k < 3 - i; ++k) shift *= 256;
    ipv4 += numbers[i] * shift;
  }
  return std::to_string((ipv4 >> 24) & 255) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
         std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

bool forbiddenDomainChar(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#': case '/': case ':': case '<': case '>': case '?': case '@': case '[': case '\\': case ']':
    case '^': case '|': case '%':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> parseHost(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    std::string inner(input.substr(1, input.size() - 2));
    unsigned char buf[16];
    // Going to binary and back gives one spelling: [0:0:0:0:0:0:0:1] becomes [::1].
    if (inet_pton(AF_INET6, inner.c_str(), buf) != 1) return std::nullopt;
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, buf, text, sizeof text)) return std::nullopt;
    return "[" + std::string(text) + "]";
  }
  if (!special) {
    // Opaque host: kept as written, with the forbidden characters refused.
    for (unsigned char c : input)
      if (c != '%' && forbiddenDomainChar(c)) return std::nullopt;
    return encode(input, Set::Fragment);
  }
  // Decoded first, so that the checks below see the real characters: a%2Fb is refused for its
  // slash.
  std::string domain = percentDecode(input);
  bool ascii = true;
  for (unsigned char c : domain)
    if (c >= 0x80) ascii = false;
  if (!ascii) {
    // g_hostname_to_ascii expects UTF-8, and decoding can produce any bytes. A name with non-ASCII
    // letters comes back in its xn-- form.
    if (!g_utf8_validate(domain.data(), static_cast<gssize>(domain.size()), nullptr)) return std::nullopt;
    gchar* converted = g_hostname_to_ascii(domain.c_str());
    if (!converted) return std::nullopt;
    domain = converted;
    g_free(converted);
  }
  for (char& c : domain) c = lower(c);
  if (domain.empty()) return std::nullopt;
  // Run on the converted name, because the conversion can itself yield ASCII characters that were
  // not in the input.
  for (unsigned char c : domain)
    if (forbiddenDomainChar(c)) return std::nullopt;
  if (endsInNumber(domain)) return parseIpv4(domain);
  return domain;
}

bool isSingleDot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool isDoubleDot(std::string_view s) {
  if (s == "..") return true;
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Resolves dot segments while splitting: /a/./b/../c becomes /a/c. A double dot at the root
// removes nothing, and escaped dots such as %2e%2e count as dots.
std::string parsePath(std::string_view input, bool special) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The path always begins after its first slash (or is empty).
  if (!input.empty() && (input[0] == '/' || (special && input[0] == '\\'))) start = 1;
  for (std::size_t i = start; i <= input.size(); ++i) {
    bool end = i == input.size();
    if (end || input[i] == '/' || (special && input[i] == '\\')) {
      std::string_view seg = input.substr(start, i - start);
      if (isDoubleDot(seg)) {
        if (!segments.empty()) segments.pop_back();
        // A final dot segment leaves an empty segment behind, which keeps the trailing slash:
        // /a/b/.. becomes /a/.
        if (end) segments.emplace_back();
      } else if (isSingleDot(seg)) {
        if (end) segments.emplace_back();
      } else {
        segments.push_back(encode(seg, Set::Path));
      }
      start = i + 1;
    }
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string Url::href() const {
  std::string out = scheme + ":";
  // A file address may have an empty host and still gets its two slashes, since file is a special
  // scheme.
  if (special || !host.empty()) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host;
    if (!port.empty()) out += ":" + port;
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::requestUrl() const {
  Url bare = *this;
  bare.username.clear();
  bare.password.clear();
  bare.fragment.reset();
  return bare.href();
}

std::optional<Url> parseUrl(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere are dropped.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string input;
  for (char c : raw)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  Url url;
  std::size_t colon = input.find(':');
  // There is no base address to resolve against, so a relative one such as a/b is refused.
  if (colon == std::string::npos || colon == 0 || !isAlpha(input[0])) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += lower(c);
  }
  url.special = isSpecial(url.scheme);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  // Fragment and query split off first; what remains is authority and path.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    // Cut off before the query is looked for, so a question mark after the # stays in the
    // fragment.
    url.fragment = encode(rest.substr(hash + 1), Set::Fragment);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  auto isSlash = [&](char c) { return c == '/' || (url.special && c == '\\'); };

  bool hasAuthority = false;
  // These schemes skip any number of slashes, none included, before the host. The others, file
  // among them, have an authority just when two slashes follow the colon; with a third slash right
  // after them the authority is empty and the path begins there.
  if (url.special && url.scheme != "file") {
    while (!rest.empty() && isSlash(rest.front())) rest.remove_prefix(1);
    hasAuthority = true;
  } else if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
    rest.remove_prefix(2);
    hasAuthority = true;
  }

  if (hasAuthority) {
    std::size_t end = 0;
    while (end < rest.size() && !isSlash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    // The last @ ends the user info, so an earlier one belongs to it and is stored as %40.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
      if (authority.empty()) return std::nullopt;
      auto sep = userinfo.find(':');
      url.username = encode(userinfo.substr(0, sep), Set::Userinfo);
      if (sep != std::string_view::npos) url.password = encode(userinfo.substr(sep + 1), Set::Userinfo);
    }
    std::string_view hostText = authority;
    std::string_view portText;
    // Colons inside brackets belong to an IPv6 address: [::1]:8080 is split at the colon after the
    // bracket.
    bool inBrackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') inBrackets = true;
      if (authority[i] == ']') inBrackets = false;
      if (authority[i] == ':' && !inBrackets) {
        hostText = authority.substr(0, i);
        portText = authority.substr(i + 1);
        break;
      }
    }
    if (hostText.empty()) {
      if (url.special && url.scheme != "file") return std::nullopt;
    } else {
      auto host = parseHost(hostText, url.special);
      if (!host) return std::nullopt;
      url.host = *host;
    }
    if (!portText.empty()) {
      std::uint32_t port = 0;
      for (char c : portText) {
        if (!isDigit(c)) return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so the value cannot overflow however long the text is.
        if (port > 65535) return std::nullopt;
      }
      std::string p = std::to_string(port);
      // Going through the number drops leading zeros, so for http both 80 and 0080 count as the
      // default and leave the port empty.
      if (p != defaultPort(url.scheme)) url.port = p;
    }
  }

  // A special address without a path gets "/", a non-special one with an authority keeps an empty
  // path, and a mailto address is stored as one piece without dot handling.
  if (url.special)
    url.path = parsePath(rest, true);
  else if (hasAuthority || (!rest.empty() && rest.front() == '/'))
    url.path = rest.empty() ? std::string() : parsePath(rest, false);
  else
    url.path = encode(rest, Set::Fragment);  // opaque path (mailto:, data:)

  if (query) url.query = encode(*query, url.special ? Set::SpecialQuery : Set::Query);
  return url;
}

}  // namespace velmora::net
