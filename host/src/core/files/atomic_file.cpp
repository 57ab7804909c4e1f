/*
 * Writes new content to a temporary file beside the target and renames it over the target once it
 * is flushed. An AtomicWriter goes through open(), any number of write() calls and commit();
 * leaving early lets the destructor remove the temporary file. Names are resolved against one open
 * folder handle, so creation, renaming and removal happen in the same folder even if its path
 * changes meanwhile. The free functions run this sequence for a byte string or a source file.
 */
#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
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

IoError writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioErrorText("cannot write", path, errno);
    }
    // A write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

// ".<name>.velmora-XXXXXX" created exclusively inside `folder`, like mkstemp but relative to a handle.
int createTemporary(int folder, const std::string& name, std::string& temp) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    temp = "." + name + ".velmora-";
    // sizeof counts the closing zero byte, hence the minus one: the index runs from 0 to 61.
    for (unsigned char r : random) temp += kLetters[r % (sizeof kLetters - 1)];
    int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A taken name leads to another try, up to 100; other errors return at once with errno intact
    // for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string ioErrorText(std::string_view what, const fs::path& path, int err) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

AtomicWriter::AtomicWriter(fs::path target) : target_(std::move(target)), name_(target_.filename().string()) {}

AtomicWriter::AtomicWriter(Fd folder, std::string name, fs::path target)
    : target_(std::move(target)), folder_(std::move(folder)), name_(std::move(name)) {}

AtomicWriter::~AtomicWriter() { abandon(); }

// Can be called repeatedly: the descriptor and the name are reset, and after a successful commit
// both are already empty.
void AtomicWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(folder_.get(), temp_.c_str(), 0);
  temp_.clear();
}

IoError AtomicWriter::open() {
  if (name_.empty() || name_ == "." || name_ == "..") return "cannot write " + target_.string() + ": not a file path";
  fs::path dir = target_.parent_path();
  if (!folder_) {
    folder_ = Fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) return ioErrorText("cannot create a temporary file in", dir, errno);
  }
  int fd = createTemporary(folder_.get(), name_, temp_);
  if (fd < 0) {
    int err = errno;
    // Cleared because the last name tried may belong to somebody else's file, which abandon()
    // would otherwise delete.
    temp_.clear();
    return ioErrorText("cannot create a temporary file in", dir, err);
  }
  fd_ = fd;
  // The temporary file is 0600; keep the replaced file's mode, or the usual one for a new file.
  struct stat st;
  mode_t mode = ::fstatat(folder_.get(), name_.c_str(), &st, 0) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  ::fchmod(fd_, mode);
  return std::nullopt;
}

IoError AtomicWriter::write(std::string_view bytes) {
  if (failed_) return failed_;
  if (fd_ < 0) return "cannot write " + target_.string() + ": not open";
  failed_ = writeAll(fd_, bytes, target_);
  return failed_;
}

IoError AtomicWriter::commit() {
  if (failed_) {
    abandon();
    return failed_;
  }
  if (fd_ < 0) return "cannot write " + target_.string() + ": not open";
  // The data must be on disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd_) != 0) {
    int err = errno;
    abandon();
    return ioErrorText("cannot flush", target_, err);
  }
  if (::close(fd_) != 0) {
    // Linux releases the descriptor even when close reports an error; closing it again could hit a
    // file another thread has just opened.
    fd_ = -1;
    int err = errno;
    abandon();
    return ioErrorText("cannot write", target_, err);
  }
  fd_ = -1;
  if (::renameat(folder_.get(), temp_.c_str(), folder_.get(), name_.c_str()) != 0) {
    int err = errno;
    abandon();
    return ioErrorText("cannot replace", target_, err);
  }
  // The temporary name no longer exists, so the destructor has nothing to remove.
  temp_.clear();
  // The rename is durable only once the folder entry is on disk.
  ::fsync(folder_.get());
  return std::nullopt;
}

IoError atomicReplace(const fs::path& target, std::string_view bytes) {
  AtomicWriter w(target);
  if (auto e = w.open()) return e;
  if (auto e = w.write(bytes)) return e;
  return w.commit();
}

IoError atomicCopy(int in, const fs::path& from, AtomicWriter& w) {
  struct stat st;
  // Checked before the writer opens, so a folder as source creates no temporary file.
  if (::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) return ioErrorText("cannot copy", from, EISDIR);
  IoError err = w.open();
  char buf[1 << 16];
  while (!err) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = ioErrorText("cannot read", from, errno);
      break;
    }
    // End of the source; an empty source therefore commits an empty target.
    if (n == 0) break;
    err = w.write(std::string_view(buf, static_cast<size_t>(n)));
  }
  // The temporary file stays until the caller's writer is abandoned or destroyed.
  if (err) return err;
  return w.commit();
}

IoError atomicCopy(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  // The source is opened first, so an unreadable one leaves the target's folder untouched.
  if (!in) return ioErrorText("cannot read", from, errno);
  AtomicWriter w(to);
  return atomicCopy(in.get(), from, w);
}

}  // namespace velmora
