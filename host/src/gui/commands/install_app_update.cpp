// install_app_update(rid): downloads the pending update `rid` with progress events, verifies its
// signature with the compiled-in key and installs it. Nothing is changed before the signature holds.
#include "core/bridge/args.h"
#include "core/update/updater.h"
#include "gui/app/application.h"
#include "gui/commands/commands.h"

namespace velmora::commands {

bridge::Handler installUpdateHandler(app::Application& app) {
  return [&app](const bridge::Call& call, bridge::Reply reply) {
    std::uint64_t rid = bridge::args::unsignedInteger(call.args, "rid");
    app.workers().updates.post([&app, rid, reply] {
      auto error = updater().install(rid, [&app](const update::Progress& p) {
        nlohmann::json payload = {{"downloaded", p.downloaded},
                                  {"total", p.total ? nlohmann::json(*p.total) : nlohmann::json(nullptr)}};
        // Queued on the main loop in order, ahead of the reply that follows them.
        app::Application::onMainLoop([&app, payload] { app.emit("", "update-progress", payload); });
      });
      if (error)
        reply.error(*error);
      else
        reply.ok();
    });
  };
}

void registerInstallAppUpdate(bridge::Registry& registry, app::Application& app) {
  registry.add("install_app_update", installUpdateHandler(app));
}

}  // namespace velmora::commands
