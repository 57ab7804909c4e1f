// check_app_update(): asks the update endpoint whether a newer version is offered.
#include "commands/commands.h"

namespace velmora::commands {

void registerCheckAppUpdate(bridge::Registry& registry, app::Application&) {
  registry.add("check_app_update",
               [](const bridge::Call& call, bridge::Reply reply) { reply.error(notAvailableText(call.name)); });
}

}  // namespace velmora::commands
