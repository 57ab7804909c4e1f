// Whether a resolved path lies in a folder's tree, compared by whole components: "/a/bc" is not
// within "/a/b". Header-only, so the offline map store (which links only SQLite) shares the rule.
#pragma once

#include <filesystem>

namespace velmora {

inline bool pathWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace velmora
