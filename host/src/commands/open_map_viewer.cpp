// open_map_viewer(url, title): shows an external map link in the second window.
#include "bridge/args.h"
#include "commands/commands.h"

namespace velmora::commands {

void registerOpenMapViewer(bridge::Registry& registry, app::Application&) {
  registry.add("open_map_viewer", [](const bridge::Call& call, bridge::Reply reply) {
    std::string url = bridge::args::text(call.args, "url");
    std::string title = bridge::args::text(call.args, "title");
    (void)url;
    (void)title;
    reply.error(notAvailableText(call.name));
  });
}

}  // namespace velmora::commands
