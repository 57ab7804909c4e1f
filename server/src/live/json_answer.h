// What every /api/live2 route shares: JSON answers (never cached), refusals with `error`, reading a
// body that must be an object, and device ids in their compared form.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Response;
}

namespace velmora::server::live {

void answer(httplib::Response& res, int status, const nlohmann::json& body);
/// {"ok": false, "error": error} with the status.
void refuse(httplib::Response& res, int status, const std::string& error);
/// The body as a JSON object, or nothing.
std::optional<nlohmann::json> parseObject(const std::string& body);
/// Text trimmed of ASCII white space at both ends.
std::string trimmed(const std::string& text);
/// Device ids as compared everywhere: trimmed, upper-cased, letters, digits and "-_.:" only, 1-64 bytes.
std::optional<std::string> normalDeviceId(const std::string& text);
/// The same for a JSON value, which must be a text.
std::optional<std::string> deviceIdOf(const nlohmann::json& value);

}  // namespace velmora::server::live
