#include "commands/commands.h"

namespace velmora::commands {

std::string notAvailableText(const std::string& command) {
  return command + " is not available in this build yet";
}

void registerAll(bridge::Registry& registry, app::Application& app) {
  registerFetchTileBytes(registry, app);
  registerOpenMapViewer(registry, app);
  registerCheckAppUpdate(registry, app);
  registerInstallAppUpdate(registry, app);
}

}  // namespace velmora::commands
