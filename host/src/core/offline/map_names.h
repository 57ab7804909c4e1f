// Names and paths in the maps folder: the safe file name of an added map, a free name beside the
// existing ones, and the check that a path given by the page names a map inside the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::offline {

// The text after the last dot, in lower case, when it is letters and digits only; else empty.
std::string mapExtension(std::string_view name);
// sqlitedb, mbtiles or rmap.
bool isOfflineMapFileName(std::string_view name);

// Last path component; base with < > : " / \ | ? * and U+0000–U+001F as "_", white-space runs as one
// space, trimmed, outer dots removed ("map" when nothing is left, cut to 200 bytes); the own extension
// when accepted, else "sqlitedb". Bytes that are not UTF-8 become "_" too.
std::string sanitizeOfflineMapFileName(std::string_view name);

// The safe name, or base_2.ext, base_3.ext … the first one `taken` says is free.
std::string uniqueOfflineMapName(std::string_view name, const std::function<bool(const std::string&)>& taken);
// The same against the files of `folder`.
std::string uniqueOfflineMapName(std::string_view name, const std::filesystem::path& folder);

struct MapPath {
  std::optional<std::filesystem::path> path;  // resolved, when accepted
  std::string error;
};
// Accepts an absolute path, or a bare file name taken in `folder`, that after resolving `..` and
// symbolic links lies inside the resolved `folder` (not the folder itself) and has a map extension.
MapPath checkMapPath(const std::filesystem::path& folder, std::string_view path);

}  // namespace velmora::offline
