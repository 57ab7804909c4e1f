// Replacing a file whole or not at all: a temporary file in the same folder, fsync, rename, folder fsync.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// An error text, or nullopt on success.
using IoError = std::optional<std::string>;

class AtomicWriter {
 public:
  explicit AtomicWriter(std::filesystem::path target);
  ~AtomicWriter();  // an uncommitted temporary file is removed; the target stays as it was
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  IoError open();
  IoError write(std::string_view bytes);
  IoError commit();
  void abandon();

  const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

IoError atomicReplace(const std::filesystem::path& target, std::string_view bytes);
// Copies through a temporary file too, so a half-copied target never appears.
IoError atomicCopy(const std::filesystem::path& from, const std::filesystem::path& to);

// Text of errno for messages: "<what> <path>: <reason>".
std::string ioErrorText(std::string_view what, const std::filesystem::path& path, int err);

}  // namespace velmora
