/*
 * Makes the validators sent with an answer and checks the ones a client sends back. Tags and dates
 * are plain text on the way out; on the way in, tags are compared as text and dates are parsed to
 * seconds. The functions keep no state, so the caller must pass the same tag and time it would
 * send with the full answer.
 */
#include "http_cache.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "numbers.h"

namespace velmora::server {

std::string entityTag(std::string_view body) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : body) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // The longest result is 36 characters: two quotes, 16 hash digits, a dash and up to 16 digits of
  // length.
  char text[48];
  std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash), body.size());
  return text;
}

namespace {
constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Drops the weak mark but keeps the quotes, so W/"x" and "x" compare equal.
std::string_view opaque(std::string_view tag) {
  tag = trim(tag);
  if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
  return tag;
}
}  // namespace

std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday].data(), tm.tm_mday,
                kMonths[tm.tm_mon].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::optional<std::time_t> parseHttpDate(const std::string& text) {
  // Exactly "Www, DD Mon YYYY HH:MM:SS GMT", the only form this server sends.
  if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.compare(25, 4, " GMT") != 0) {
    return std::nullopt;
  }
  // The length and separators are settled above, so these fixed offsets stay in range: in "Sun, 06
  // Nov 1994 08:49:37 GMT" the day is at 5, the month at 8 and the year at 12.
  std::string_view view = text;
  if (std::find(kDays.begin(), kDays.end(), view.substr(0, 3)) == kDays.end()) return std::nullopt;
  auto month = std::find(kMonths.begin(), kMonths.end(), view.substr(8, 3));
  auto mday = parseDecimal<int>(view.substr(5, 2), 1, 31);
  auto year = parseDecimal<int>(view.substr(12, 4), 1970, 9999);
  auto hour = parseDecimal<int>(view.substr(17, 2), 0, 23);
  auto minute = parseDecimal<int>(view.substr(20, 2), 0, 59);
  // 60 admits a leap second; timegm carries it into the next minute.
  auto second = parseDecimal<int>(view.substr(23, 2), 0, 60);
  if (month == kMonths.end() || !mday || !year || !hour || !minute || !second) return std::nullopt;
  int mon = static_cast<int>(month - kMonths.begin());
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  // The table allows 29 days in February, so common years are refused here: 29 Feb passes for 2000
  // but not for 2100.
  if (*mday > kMonthDays[mon] || (mon == 1 && !leap && *mday == 29)) return std::nullopt;
  std::tm tm{};
  tm.tm_mday = *mday;
  tm.tm_mon = mon;
  tm.tm_year = *year - 1900;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  // timegm reads the fields as UTC, matching gmtime_r above; mktime would apply the local time
  // zone.
  return timegm(&tm);
}

bool isNotModified(const std::string& ifNoneMatch, const std::string& ifModifiedSince, const std::string& etag,
                   std::time_t lastModified) {
  if (!ifNoneMatch.empty()) {
    std::string_view list = ifNoneMatch;
    if (trim(list) == "*") return true;
    while (!list.empty()) {
      auto comma = list.find(',');
      auto item = list.substr(0, comma);
      if (!trim(item).empty() && opaque(item) == opaque(etag)) return true;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    // A tag list without a match settles the question; the date is not consulted.
    return false;
  }
  if (!ifModifiedSince.empty()) {
    auto since = parseHttpDate(ifModifiedSince);
    // An unreadable date counts as modified, so the client gets the full answer.
    return since && lastModified <= *since;
  }
  return false;
}

}  // namespace velmora::server
