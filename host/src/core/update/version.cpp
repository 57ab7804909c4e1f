/*
 * Turns version text into numeric core parts and pre-release identifiers, and orders two such
 * values. Parsing is all or nothing: one malformed part or identifier yields nullopt, so the
 * comparison can rely on digit strings without leading zeros. Build metadata is checked for form
 * and then left out of the ordering, though it stays in the text field.
 */
#include "core/update/version.h"

namespace velmora::update {
namespace {

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop runs one step past the end to emit the last piece, so "1." splits into "1" and an
  // empty piece, which the callers then reject.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  Version v;
  v.text = std::string(text);
  std::string_view rest = text;
  // Build metadata is cut off before the dash is looked for, since it may hold dashes itself:
  // "1.0.0+a-b" has no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto id : split(rest.substr(plus + 1), '.'))
      if (!isIdentifier(id)) return std::nullopt;
    rest = rest.substr(0, plus);
  }
  std::string_view core = rest;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    core = rest.substr(0, dash);
    for (auto id : split(rest.substr(dash + 1), '.')) {
      if (!isIdentifier(id)) return std::nullopt;
      if (isDigits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
  }
  auto parts = split(core, '.');
  if (parts.size() > 3) return std::nullopt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Eighteen digits stay below 10^18, so std::stoull can neither overflow nor throw.
    if (!isDigits(parts[i]) || parts[i].size() > 18) return std::nullopt;
    if (parts[i].size() > 1 && parts[i][0] == '0') return std::nullopt;
    v.core[i] = std::stoull(std::string(parts[i]));
  }
  return v;
}

int compareVersions(const Version& a, const Version& b) {
  for (std::size_t i = 0; i < 3; ++i)
    if (a.core[i] != b.core[i]) return a.core[i] < b.core[i] ? -1 : 1;
  // With equal cores, the side without a pre-release is the higher one.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = isDigits(x), yn = isDigits(y);
    if (xn && yn) {
      // Without leading zeros the longer digit string is the larger number, so "9" sorts before
      // "10" with no conversion and no size limit.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers sort first
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, so the shorter list sorts first: "1.0.0-rc" before
  // "1.0.0-rc.1".
  if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
  return 0;
}

}  // namespace velmora::update
