// The update manifest: reading it and picking this installation's package.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/update/version.h"

namespace velmora::update {

struct Manifest {
  Version version;
  nlohmann::json notes;    // text or null
  nlohmann::json pubDate;  // text as received, or null
  std::string url;         // the package
  std::string signature;   // its minisign signature file, base64
  std::string platformKey; // the key the package came from ("" for the top-level url)
};

struct ManifestRead {
  std::optional<Manifest> manifest;
  std::string error;
};

// `platform` is os-arch ("linux-x86_64"); `kind` the installed package kind ("appimage", "deb",
// "rpm") or empty. A key with the kind appended wins over the plain key.
ManifestRead readManifest(std::string_view body, const std::string& platform, const std::string& kind);

}  // namespace velmora::update
