/*
 * Checks and normalises the text fields of accounts and devices, and writes the current time as
 * text. The functions keep no state and do not call one another; a refusal is an empty optional or
 * false, without a reason.
 */
#include "account_rules.h"

#include <chrono>
#include <ctime>

namespace velmora::server {
namespace {

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::string> normalizeEmail(std::string_view text) {
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // The length is measured after trimming, so surrounding white space does not count towards the
  // 254 bytes.
  if (text.empty() || text.size() > 254) return std::nullopt;
  std::string email;
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isSpace(c) || c < 0x20 || c == 0x7f) return std::nullopt;
    if (c == '@') {
      if (at != std::string::npos) return std::nullopt;
      at = i;
    }
    // Only ASCII letters are lowered, one byte for one byte, so the index in `at` fits both `text`
    // and `email`.
    email += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
  }
  if (at == std::string::npos || at == 0) return std::nullopt;
  std::string_view domain = std::string_view(email).substr(at + 1);
  // A point with at least one character before and after it.
  auto dot = domain.find('.', 1);
  if (dot == std::string_view::npos || dot + 1 >= domain.size()) return std::nullopt;
  return email;
}

bool isValidDeviceText(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass, so UTF-8 text is accepted and the 128 limit counts its bytes.
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string isoNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

}  // namespace velmora::server
