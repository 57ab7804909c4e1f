#include "core/offline/sqlite_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace velmora::offline {

namespace {

std::uint32_t be(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

FileVerdict inspectSqliteFile(const std::filesystem::path& path) {
  // Non-blocking, so a named pipe in the folder cannot hold the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileVerdict::Missing : FileVerdict::Unreadable;
  struct stat st {};
  unsigned char h[100];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, h, sizeof h, 0);
  ::close(fd);
  if (got < 0) return S_ISREG(st.st_mode) ? FileVerdict::Unreadable : FileVerdict::NotSqlite;
  if (st.st_size == 0) return FileVerdict::Empty;
  static const char magic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  if (got < 16 || std::memcmp(h, magic, 16) != 0) return FileVerdict::NotSqlite;
  if (got < 100) return FileVerdict::Truncated;

  std::uint64_t pageSize = be(h + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = be(h + 28, 4);
  // The in-header size counts only when the change counter agrees with "version valid for".
  const bool sizeValid = pages != 0 && be(h + 24, 4) == be(h + 92, 4);
  if (sizeValid && std::uint64_t(st.st_size) < pages * pageSize) return FileVerdict::Truncated;
  if (std::uint64_t(st.st_size) < pageSize) return FileVerdict::Truncated;
  return FileVerdict::Sqlite;
}

}  // namespace velmora::offline
