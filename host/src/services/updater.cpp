// Updater service: the same check and download-and-install as the update commands. Downloading and
// installing as two separate steps is not offered: a downloaded package is installed right after
// its signature check, never kept for later.
#include "app/application.h"
#include "commands/commands.h"
#include "services/services.h"

namespace velmora::services {

void registerUpdater(app::Application& app) {
  auto& r = app.dispatcher().registry();
  r.add("updater.check", commands::checkUpdateHandler(app));
  r.add("updater.downloadAndInstall", commands::installUpdateHandler(app));
  for (const char* op : {"updater.download", "updater.install"})
    r.add(op, [](const bridge::Call& call, bridge::Reply reply) {
      reply.error(call.name + " is not offered: use updater.downloadAndInstall, which installs a package "
                              "right after its signature check");
    });
}

}  // namespace velmora::services
