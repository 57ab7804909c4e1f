// install_app_update(rid): downloads, verifies and installs the pending update `rid`.
#include "bridge/args.h"
#include "commands/commands.h"

namespace velmora::commands {

void registerInstallAppUpdate(bridge::Registry& registry, app::Application&) {
  registry.add("install_app_update", [](const bridge::Call& call, bridge::Reply reply) {
    std::uint64_t rid = bridge::args::unsignedInteger(call.args, "rid");
    (void)rid;
    reply.error(notAvailableText(call.name));
  });
}

}  // namespace velmora::commands
