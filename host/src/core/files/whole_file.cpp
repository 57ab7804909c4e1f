/*
 * Reads or replaces whole files through the no-follow helpers and turns failures into a thrown
 * FileFailure. readWholeFile fills one buffer under a size limit; replaceWholeFile gets a writer
 * from atomicWriterFor and runs open, write and commit in that order. failFileOperation is the
 * shared exit for errno failures, with a text of its own for ELOOP.
 */
#include "core/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "core/files/atomic_file.h"
#include "core/files/no_follow.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // 2097152 reads as "2 MiB" and 1500000 as "1500000 bytes", so the limit is shown without
  // rounding.
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

std::unique_ptr<AtomicWriter> atomicWriterFor(const fs::path& path) {
  int err = 0;
  FolderEntry entry = openEntryNoFollow(path, err);
  if (!entry.folder) failFileOperation("cannot create a temporary file in", path.parent_path(), err);
  return std::make_unique<AtomicWriter>(std::move(entry.folder), entry.name, path);
}

// ELOOP only arises where the check saw no link: one was swapped in.
void failFileOperation(std::string_view what, const fs::path& path, int err) {
  if (err == ELOOP)
    throw FileFailure{std::string(what) + " " + path.string() + ": the path changed after it was checked (a link appeared)", err};
  throw FileFailure{ioErrorText(what, path, err), err};
}

// The whole file in one buffer, refused past `limit` before anything is read.
std::string readWholeFile(const fs::path& path, std::size_t limit, struct stat* read) {
  int err = 0;
  Fd fd = openNoFollow(path, O_RDONLY, err);
  if (!fd) failFileOperation("cannot read", path, err);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) failFileOperation("cannot read", path, errno);
  // Opening a directory read-only succeeds on Linux, so it is refused here, before the first read.
  if (S_ISDIR(st.st_mode)) failFileOperation("cannot read", path, EISDIR);
  const auto tooLarge = [&] { return FileFailure{"cannot read " + path.string() + ": file is larger than " + sizeText(limit)}; };
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit) throw tooLarge();

  std::string data(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), '\0');
  std::size_t got = 0;
  char probe[1 << 16];
  for (;;) {
    // Read into the buffer while it has room; past the announced size (a growing file, /proc) in steps.
    const bool room = got < data.size();
    // A read of 0 ends the loop, so a full buffer still needs one probe read to find the end of
    // the file.
    ssize_t count = room ? ::read(fd.get(), data.data() + got, data.size() - got) : ::read(fd.get(), probe, sizeof probe);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failFileOperation("cannot read", path, errno);
    if (count == 0) break;
    if (!room) {
      // The size test above covered just the announced size; bytes beyond it are counted here
      // before they are kept.
      if (got + static_cast<std::size_t>(count) > limit) throw tooLarge();
      data.append(probe, static_cast<std::size_t>(count));
    }
    got += static_cast<std::size_t>(count);
  }
  // A file that shrank meanwhile leaves got below the buffer's size; this cuts off the unfilled
  // zeros.
  data.resize(got);
  if (read) *read = st;
  return data;
}

void replaceWholeFile(const fs::path& path, std::string_view bytes) {
  auto writer = atomicWriterFor(path);
  IoError error = writer->open();
  // The first error skips the later steps, so a failed write is not committed.
  if (!error) error = writer->write(bytes);
  if (!error) error = writer->commit();
  if (error) throw FileFailure{*error};
}

}  // namespace velmora
