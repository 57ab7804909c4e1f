// What the server accepts as an e-mail and as a device of the register request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

/// The account's e-mail: trimmed and in lower case, of the form the desktop checks before it
/// sends (no white space, one '@', a point inside the domain), at most 254 bytes; else nothing.
std::optional<std::string> normalizeEmail(std::string_view text);

/// A device identifier or type: 1..128 bytes without control characters.
bool isValidDeviceText(std::string_view text);

/// Now as ISO 8601 in UTC with milliseconds, e.g. "2026-12-21T08:30:00.000Z".
std::string isoNow();

}  // namespace velmora::server
