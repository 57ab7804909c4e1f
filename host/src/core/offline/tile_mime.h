// Media type of a tile from its first bytes.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::offline {

// "image/png", "image/jpeg", "image/webp" or "image/gif"; nullopt for bytes that are none of these.
std::optional<std::string_view> imageMimeOf(std::string_view bytes);

}  // namespace velmora::offline
