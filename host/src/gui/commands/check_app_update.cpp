// check_app_update(): asks the update endpoint whether a newer version is offered; an offered one
// stays in the host under its resource id.
#include <cstdlib>

#include "command_settings.h"
#include "core/update/updater.h"
#include "gui/app/application.h"
#include "gui/app/version.h"
#include "gui/commands/commands.h"

namespace velmora::commands {

namespace {

// The test profile compiles in how this program counts as installed; its suites may name another
// kind for one run (a .deb installed through a stand-in prompt). Other profiles find the kind at
// run time and never read this variable.
std::string packageKind() {
  std::string kind = settings::kUpdatePackageKind;
  const char* chosen = std::getenv("VELMORA_TEST_PACKAGE_KIND");
  if (!kind.empty() && chosen && *chosen) kind = chosen;
  return kind;
}

}  // namespace

update::Updater& updater() {
  static update::Updater instance({
      .endpoint = settings::kUpdateEndpoint,
      .publicKey = settings::kUpdatePublicKey,
      .currentVersion = app::runningVersion(),
      .userAgent = std::string("Velmora-Updater/") + app::runningVersion(),
      .platform = update::currentPlatform(),
      .caFile = settings::kUpdateCaFile,
      .installTarget = settings::kUpdateInstallTarget,
      .packageKind = packageKind(),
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
