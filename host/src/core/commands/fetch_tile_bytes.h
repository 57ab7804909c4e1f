// The tile command, display-free: it needs only the pool its exchanges run on.
#pragma once

#include "core/base/worker_pool.h"
#include "core/bridge/dispatcher.h"

namespace velmora::commands {

void registerFetchTileBytes(bridge::Registry& registry, WorkerPool& tiles);

}  // namespace velmora::commands
