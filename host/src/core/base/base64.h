// Bytes travel through the bridge's JSON as base64 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {
std::string base64Encode(std::string_view bytes);
// nullopt for characters outside the alphabet or a bad length; padding is optional.
std::optional<std::string> base64Decode(std::string_view text);
}  // namespace velmora
