// Reaching a path that the path scope has resolved without following any symbolic link on the way.
// Every component is opened relative to its parent's handle with O_NOFOLLOW, so a folder swapped
// for a link after the check makes the operation fail (ELOOP) instead of leaving the scope.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace velmora {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// The folder `dir` (absolute, normalised) opened for reading; `create` makes missing folders on the
// way. On failure the handle is empty and `err` holds errno (ELOOP where a component is a link).
Fd openFolderNoFollow(const std::filesystem::path& dir, int& err, bool create = false);

// The parent folder of `path` and the final name, for the *at calls. The root gives itself and ".".
struct FolderEntry {
  Fd folder;
  std::string name;
};
FolderEntry openEntryNoFollow(const std::filesystem::path& path, int& err);

// `path` itself, opened with `flags` (O_NOFOLLOW is added) and `mode` for a created file.
Fd openNoFollow(const std::filesystem::path& path, int flags, int& err, mode_t mode = 0);

// Removes `name` in `folder` and, for a folder, everything below it; links are removed, never followed.
// 0 or errno.
int removeTreeAt(int folder, const std::string& name);

}  // namespace velmora
