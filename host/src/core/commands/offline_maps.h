// The offline-map commands, display-free: switching a map of the maps folder on and off. The tiles of
// an active map are then read through the app scheme, so the page never holds the file.
#pragma once

#include <string>

#include "core/base/worker_pool.h"
#include "core/bridge/dispatcher.h"
#include "core/offline/active_maps.h"

namespace velmora::commands {

// `origin` is the app origin the tile addresses are made under ("velmora://localhost").
void registerOfflineMaps(bridge::Registry& registry, offline::ActiveMaps& maps, WorkerPool& files, std::string origin);

// The address of an active map's tiles, with {z}, {x} and {y} in place of the numbers.
std::string offlineTileTemplate(const std::string& origin, const std::string& id);

}  // namespace velmora::commands
