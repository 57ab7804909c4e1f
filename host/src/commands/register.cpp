/*
 * Adds the native commands to one registry by calling each command's own register function.
 */
#include "commands/commands.h"

namespace velmora::commands {

void registerAll(bridge::Registry& registry, app::Application& app) {
  registerFetchTileBytes(registry, app);
  registerOpenMapViewer(registry, app);
  registerCheckAppUpdate(registry, app);
  registerInstallAppUpdate(registry, app);
}

}  // namespace velmora::commands
