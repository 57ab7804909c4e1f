// fetch_tile_bytes(url): the bytes of one map tile, fetched by the host where the page's own request
// cannot read them.
#include "bridge/args.h"
#include "commands/commands.h"

namespace velmora::commands {

void registerFetchTileBytes(bridge::Registry& registry, app::Application&) {
  registry.add("fetch_tile_bytes", [](const bridge::Call& call, bridge::Reply reply) {
    std::string url = bridge::args::text(call.args, "url");
    (void)url;
    reply.error(notAvailableText(call.name));
  });
}

}  // namespace velmora::commands
