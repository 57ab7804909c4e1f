// check_app_update(): asks the update endpoint whether a newer version is offered; an offered one
// stays in the host under its resource id.
#include "command_settings.h"
#include "core/update/updater.h"
#include "gui/app/application.h"
#include "gui/commands/commands.h"

namespace velmora::commands {

update::Updater& updater() {
  static update::Updater instance({
      .endpoint = settings::kUpdateEndpoint,
      .publicKey = settings::kUpdatePublicKey,
      .currentVersion = settings::kVersion,
      .userAgent = std::string("Velmora-Updater/") + settings::kVersion,
      .platform = update::currentPlatform(),
      .caFile = settings::kUpdateCaFile,
      .installTarget = settings::kUpdateInstallTarget,
      .packageKind = settings::kUpdatePackageKind,
  });
  return instance;
}

bridge::Handler checkUpdateHandler(app::Application& app) {
  return [&app](const bridge::Call&, bridge::Reply reply) {
    app.workers().updates.post([reply] {
      update::CheckOutcome outcome = updater().check();
      if (outcome.ok)
        reply.ok(outcome.value);
      else
        reply.error(outcome.error);
    });
  };
}

void registerCheckAppUpdate(bridge::Registry& registry, app::Application& app) {
  registry.add("check_app_update", checkUpdateHandler(app));
}

}  // namespace velmora::commands
