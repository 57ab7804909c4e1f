#include "core/files/no_follow.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// A component that cannot be opened as a folder because it is a link reads as ELOOP, whatever the
// kernel said (ENOTDIR for O_PATH|O_DIRECTORY).
int linkAware(int folder, const std::string& name, int err) {
  struct stat st;
  if ((err == ENOTDIR || err == ELOOP) && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    return ELOOP;
  return err;
}

std::vector<std::string> componentsOf(const fs::path& dir) {
  std::vector<std::string> parts;
  for (const auto& p : dir.lexically_normal().relative_path()) {
    std::string s = p.string();
    if (!s.empty() && s != ".") parts.push_back(std::move(s));
  }
  return parts;
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Fd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

Fd openFolderNoFollow(const fs::path& dir, int& err, bool create) {
  err = 0;
  if (!dir.is_absolute()) {
    err = EINVAL;
    return {};
  }
  std::vector<std::string> parts = componentsOf(dir);
  for (const auto& part : parts)
    if (part == "..") {
      err = EINVAL;  // the scope hands over normalised paths only
      return {};
    }
  Fd current(::open("/", (parts.empty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC));
  if (!current) {
    err = errno;
    return {};
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    // The folder asked for is readable (a listing, fsync); the ones on the way need only be passed.
    const int flags = (i + 1 == parts.size() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const char* name = parts[i].c_str();
    int fd = ::openat(current.get(), name, flags);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(current.get(), name, 0777) != 0 && errno != EEXIST) {
        err = errno;
        return {};
      }
      fd = ::openat(current.get(), name, flags);
    }
    if (fd < 0) {
      err = linkAware(current.get(), parts[i], errno);
      return {};
    }
    current = Fd(fd);
  }
  return current;
}

FolderEntry openEntryNoFollow(const fs::path& path, int& err) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();  // "/a/b/"
  if (normal.has_filename() && normal != normal.root_path())
    return {openFolderNoFollow(normal.parent_path(), err), normal.filename().string()};
  return {openFolderNoFollow(normal.root_path().empty() ? fs::path("/") : normal.root_path(), err), "."};
}

Fd openNoFollow(const fs::path& path, int flags, int& err, mode_t mode) {
  FolderEntry entry = openEntryNoFollow(path, err);
  if (!entry.folder) return {};
  int fd = ::openat(entry.folder.get(), entry.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    err = errno;
    return {};
  }
  err = 0;
  return Fd(fd);
}

int removeTreeAt(int folder, const std::string& name) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    int e = errno;
    ::close(fd);
    return e;
  }
  std::vector<std::string> names;
  while (dirent* d = ::readdir(listing)) {
    std::string n = d->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  int result = 0;
  for (const auto& n : names)
    if (int e = removeTreeAt(::dirfd(listing), n); e && e != ENOENT && !result) result = e;
  ::closedir(listing);
  if (result) return result;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace velmora
