// Semantic versions as the update manifest writes them: an optional leading "v", one to three
// numeric parts (missing ones are 0), an optional pre-release and build metadata. A pre-release
// sorts before its release; build metadata does not count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::update {

struct Version {
  std::array<std::uint64_t, 3> core{};
  std::vector<std::string> pre;
  std::string text;  // as written, without the leading "v"
};

std::optional<Version> parseVersion(std::string_view text);
// -1, 0 or 1.
int compareVersions(const Version& a, const Version& b);

}  // namespace velmora::update
