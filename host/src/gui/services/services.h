// Host services offered to the page, one file each; every operation is registered under
// "<group>.<operation>" and listed in the permission set.
#pragma once

#include <string>

namespace velmora::app {
class Application;
}

namespace velmora::services {

void registerUpdater(app::Application& app);
void registerDialogs(app::Application& app);
void registerFiles(app::Application& app);
void registerPaths(app::Application& app);
void registerEvents(app::Application& app);
void registerOpener(app::Application& app);
void registerProcess(app::Application& app);
void registerWindowInfo(app::Application& app);

// GLib's XDG documents folder, else $HOME/Documents.
std::string documentDir();

// Hands an address to the system's default handler; failures are logged.
void launchDefault(const std::string& uri);

}  // namespace velmora::services
