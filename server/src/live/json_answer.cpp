/*
 * Writes JSON bodies into HTTP answers and turns request text into checked values. Refusals go
 * through the same function as other answers, so both get the same headers, and input that fails a
 * check gives an empty optional instead of an exception.
 */
#include "live/json_answer.h"

#include <cctype>

#include <httplib.h>

namespace velmora::server::live {

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // The replace handler keeps dump from throwing when a text holds invalid UTF-8.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& error) {
  answer(res, status, {{"ok", false}, {"error", error}});
}

std::optional<nlohmann::json> parseObject(const std::string& body) {
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> normalDeviceId(const std::string& raw) {
  std::string text = trimmed(raw);
  // Measured after trimming, so surrounding white space does not count towards the 64 bytes; a
  // space inside the id is refused below.
  if (text.empty() || text.size() > 64) return std::nullopt;
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '-' && c != '_' && c != '.' && c != ':') return std::nullopt;
    c = static_cast<char>(std::toupper(u));
  }
  return text;
}

std::optional<std::string> deviceIdOf(const nlohmann::json& value) {
  return value.is_string() ? normalDeviceId(value.get<std::string>()) : std::nullopt;
}

}  // namespace velmora::server::live
