/*
 * Writes a file's new content to a hidden temporary file beside the target and renames it into
 * place, so readers see the old content or the new, never a mixture. AtomicWriter expects open,
 * any number of writes, then commit; the destructor clears up whatever was not committed.
 * atomicReplace and atomicCopy run that sequence for a buffer and for another file.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace velmora {
namespace {

mode_t currentUmask() {
  // Reading /proc avoids the set-and-restore race of umask() in a threaded process.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

// write may take only part of the bytes, so the loop drops what was accepted and goes on; a call
// interrupted by a signal is repeated.
IoError writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioErrorText("cannot write", path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

std::string ioErrorText(std::string_view what, const fs::path& path, int err) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

AtomicWriter::AtomicWriter(fs::path target) : target_(std::move(target)) {}

AtomicWriter::~AtomicWriter() { abandon(); }

// Can be called repeatedly: the descriptor and the name are cleared once dealt with. After a
// successful commit both are already empty, so the destructor does nothing.
void AtomicWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

IoError AtomicWriter::open() {
  if (target_.filename().empty()) return "cannot write " + target_.string() + ": not a file path";
  fs::path dir = target_.parent_path();
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkostemp replaces the X's in this string with the name it chose.
  std::string pattern = (dir / ("." + target_.filename().string() + ".velmora-XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return ioErrorText("cannot create a temporary file in", dir, errno);
  fd_ = fd;
  temp_ = pattern;
  // mkstemp makes 0600; keep the replaced file's mode, or the usual one for a new file.
  struct stat st;
  // A new file under umask 022 gets 0666 & ~022 = 0644.
  mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  ::fchmod(fd_, mode);
  return std::nullopt;
}

IoError AtomicWriter::write(std::string_view bytes) {
  if (fd_ < 0) return "cannot write " + target_.string() + ": not open";
  return writeAll(fd_, bytes, target_);
}

IoError AtomicWriter::commit() {
  if (fd_ < 0) return "cannot write " + target_.string() + ": not open";
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd_) != 0) {
    // Saved first, because the calls inside abandon may overwrite errno.
    int err = errno;
    abandon();
    return ioErrorText("cannot flush", target_, err);
  }
  if (::close(fd_) != 0) {
    // The descriptor is given up even when close fails; closing it again in abandon could hit a
    // file another thread has just opened.
    fd_ = -1;
    int err = errno;
    abandon();
    return ioErrorText("cannot write", target_, err);
  }
  fd_ = -1;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    abandon();
    return ioErrorText("cannot replace", target_, err);
  }
  temp_.clear();
  // The rename is durable only once the folder entry is on disk.
  int dfd = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

IoError atomicReplace(const fs::path& target, std::string_view bytes) {
  AtomicWriter w(target);
  if (auto e = w.open()) return e;
  if (auto e = w.write(bytes)) return e;
  return w.commit();
}

IoError atomicCopy(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ioErrorText("cannot read", from, errno);
  struct stat st;
  // Opening a folder read-only succeeds, so it is caught here, before a temporary file is made.
  if (::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(in);
    return ioErrorText("cannot copy", from, EISDIR);
  }
  AtomicWriter w(to);
  IoError err = w.open();
  char buf[1 << 16];
  // If w.open failed, err is already set and the loop is skipped; a read or write error also ends
  // it before commit, leaving the target untouched.
  while (!err) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = ioErrorText("cannot read", from, errno);
      break;
    }
    if (n == 0) break;
    err = w.write(std::string_view(buf, static_cast<size_t>(n)));
  }
  ::close(in);
  if (err) return err;
  return w.commit();
}

}  // namespace velmora
