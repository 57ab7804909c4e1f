// Confines the file service to the working directory tree and to paths the user chose in a dialog.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class PathScope {
 public:
  // `root` is the working directory tree; it need not exist yet.
  explicit PathScope(std::filesystem::path root);

  // A chosen folder grants its whole tree, a chosen file only itself. Thread-safe.
  void grant(const std::filesystem::path& path, bool tree);

  struct Result {
    bool ok = false;
    std::filesystem::path resolved;  // the path to operate on (only when ok)
    std::string error;
  };
  // `followFinal` false resolves everything but the last component (remove a link, not its target).
  Result check(std::string_view path, bool followFinal = true) const;

  const std::filesystem::path& root() const { return root_; }

  // Lexical `.`/`..` normalisation, then symbolic links resolved over the longest existing prefix,
  // the rest appended. nullopt for a relative path or a link loop.
  static std::optional<std::filesystem::path> resolve(const std::filesystem::path& absolute, bool followFinal = true);
  // Component-wise: "/a/bc" is not within "/a/b".
  static bool within(const std::filesystem::path& path, const std::filesystem::path& root);

 private:
  struct Grant {
    std::filesystem::path path;
    bool tree;
  };
  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::vector<Grant> grants_;
};

}  // namespace velmora
