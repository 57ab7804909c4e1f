// Updater service. The update work belongs to the check_app_update and install_app_update commands;
// the service's own operations answer that they are not available until that work lands.
#include "app/application.h"
#include "commands/commands.h"
#include "services/services.h"

namespace velmora::services {

void registerUpdater(app::Application& app) {
  for (const char* op : {"updater.check", "updater.download", "updater.install", "updater.downloadAndInstall"})
    app.dispatcher().registry().add(op, [](const bridge::Call& call, bridge::Reply reply) {
      reply.error(commands::notAvailableText(call.name));
    });
}

}  // namespace velmora::services
