// Replacing a file whole or not at all: a temporary file in the same folder, fsync, rename, folder fsync.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/no_follow.h"

namespace velmora {

// An error text, or nullopt on success.
using IoError = std::optional<std::string>;

class AtomicWriter {
 public:
  // The folder of `target` is opened by its path when the writer opens.
  explicit AtomicWriter(std::filesystem::path target);
  // Writes `name` inside the already opened `folder`; `target` names it in messages.
  AtomicWriter(Fd folder, std::string name, std::filesystem::path target);
  ~AtomicWriter();  // an uncommitted temporary file is removed; the target stays as it was
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  IoError open();
  // A failed write spoils the writer: every later write and the commit report that first error, and
  // the target is never replaced by what was written so far.
  IoError write(std::string_view bytes);
  IoError commit();
  void abandon();

  const std::filesystem::path& target() const { return target_; }
  // The open temporary file (-1 before open and after commit), for fstat.
  int descriptor() const { return fd_; }

 private:
  std::filesystem::path target_;
  Fd folder_;
  std::string name_;
  std::string temp_;  // name inside the folder, empty when none exists
  int fd_ = -1;
  IoError failed_;
};

IoError atomicReplace(const std::filesystem::path& target, std::string_view bytes);
// Copies through a temporary file too, so a half-copied target never appears.
IoError atomicCopy(const std::filesystem::path& from, const std::filesystem::path& to);
// The same with the source already open and the target's writer made by the caller.
IoError atomicCopy(int from, const std::filesystem::path& shownFrom, AtomicWriter& to);

// Text of errno for messages: "<what> <path>: <reason>".
std::string ioErrorText(std::string_view what, const std::filesystem::path& path, int err);

}  // namespace velmora
