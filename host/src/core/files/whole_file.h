// Whole-file reads and replacements on paths the path scope has already resolved, reached without
// following links: shared by the files service and the app scheme's state-file route.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/atomic_file.h"

namespace velmora {

// A failed file operation; `text` is the message handed back to the page.
struct FileFailure {
  std::string text;
  int err = 0;  // errno where one caused it
};

// Throws FileFailure with "<what> <path>: <reason>"; ELOOP is reported as a link that appeared.
[[noreturn]] void failFileOperation(std::string_view what, const std::filesystem::path& path, int err);

// The whole file in one buffer, refused past `limit` before anything is read; `read` (when given)
// gets the status of the very file read. Throws FileFailure.
std::string readWholeFile(const std::filesystem::path& path, std::size_t limit, struct stat* read = nullptr);

// A writer replacing `path`, its folder opened without following links. Throws FileFailure.
std::unique_ptr<AtomicWriter> atomicWriterFor(const std::filesystem::path& path);

// Replaces the file whole or not at all (temporary file, fsync, rename). Throws FileFailure.
void replaceWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velmora
