// The native commands of the registry, one file each.
#pragma once

#include <memory>

#include "core/bridge/dispatcher.h"

namespace velmora::app {
class Application;
}
namespace velmora::update {
class Updater;
}

namespace velmora::commands {

void registerAll(bridge::Registry& registry, app::Application& app);

void registerOpenMapViewer(bridge::Registry& registry, app::Application& app);
void registerCheckAppUpdate(bridge::Registry& registry, app::Application& app);
void registerInstallAppUpdate(bridge::Registry& registry, app::Application& app);
void registerSyncKey(bridge::Registry& registry);

// The one updater of the process, configured from the compiled-in settings; it holds the pending
// updates found by checks until they are installed or the process ends.
update::Updater& updater();

// The two update operations as handlers, shared by the commands and the updater service.
bridge::Handler checkUpdateHandler(app::Application& app);
bridge::Handler installUpdateHandler(app::Application& app);

}  // namespace velmora::commands
