// The files service without a display: every operation confined by the path scope and run on the
// file workers, never on a pool that network work can fill. Paths are used through folder handles
// reached without following links, so a folder swapped for a link after the check cannot redirect
// an operation out of the scope.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "core/base/worker_pool.h"
#include "core/bridge/dispatcher.h"
#include "core/files/path_scope.h"

namespace velmora::services {

// Whole-file reads travel inside one bridge reply; past this size they are refused.
inline constexpr std::size_t kReadFileMaxBytes = std::size_t{256} << 20;

struct FileContext {
  PathScope& scope;
  WorkerPool& workers;  // file work only
  WorkerPool& ordered;  // one thread: the operations on open handles keep their order
  std::size_t readLimit = kReadFileMaxBytes;
  // Test seam: runs after a path passed the check, before the operation uses it.
  std::function<void(const std::filesystem::path&)> afterCheck;
};

// Registers files.*; the handlers keep the service alive, the context must outlive the registry's use.
void registerFileService(bridge::Registry& registry, FileContext context);

}  // namespace velmora::services
