// Updater service: the same check and download-and-install as the update commands. Downloading and
// installing as two separate steps is not offered: a downloaded package is installed right after
// its signature check, never kept for later.
#include "gui/app/application.h"
#include "gui/commands/commands.h"
#include "gui/services/services.h"

namespace velmora::services {

void registerUpdater(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  registry.add("updater.check", commands::checkUpdateHandler(app));
  registry.add("updater.downloadAndInstall", commands::installUpdateHandler(app));
  for (const char* op : {"updater.download", "updater.install"})
    registry.add(op, [](const bridge::Call& call, bridge::Reply reply) {
      reply.error(call.name + " is not offered: use updater.downloadAndInstall, which installs a package "
                              "right after its signature check");
    });
}

}  // namespace velmora::services
