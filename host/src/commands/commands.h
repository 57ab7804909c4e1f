// The native commands of the registry, one file each.
#pragma once

#include "bridge/dispatcher.h"

namespace velmora::app {
class Application;
}

namespace velmora::commands {

void registerAll(bridge::Registry& registry, app::Application& app);

void registerFetchTileBytes(bridge::Registry& registry, app::Application& app);
void registerOpenMapViewer(bridge::Registry& registry, app::Application& app);
void registerCheckAppUpdate(bridge::Registry& registry, app::Application& app);
void registerInstallAppUpdate(bridge::Registry& registry, app::Application& app);

// The answer of a command whose work a later build provides.
std::string notAvailableText(const std::string& command);

}  // namespace velmora::commands
