// fetch_tile_bytes(url): the bytes of one map tile, fetched by the host where the page's own request
// cannot read them. The address is checked at once; the exchange runs on the tile pool, so many
// tiles load in parallel, the main loop never waits and no other work queues behind a slow server.
#include "core/commands/fetch_tile_bytes.h"

#include <cstdint>
#include <vector>

#include "core/bridge/args.h"
#include "core/net/tile_fetch.h"

namespace velmora::commands {

void registerFetchTileBytes(bridge::Registry& registry, WorkerPool& tiles) {
  registry.add("fetch_tile_bytes", [&tiles](const bridge::Call& call, bridge::Reply reply) {
    net::TileTarget target = net::checkTileUrl(bridge::args::text(call.args, "url"));
    if (!target.url) return (void)reply.error(target.error);
    tiles.post([url = *target.url, reply] {
      net::TileOutcome outcome = net::judgeTileResponse(net::httpGet(net::tileRequest(url)), url);
      if (!outcome.ok) return (void)reply.error(outcome.error);
      // The contract is an array of byte values.
      reply.ok(nlohmann::json(std::vector<std::uint8_t>(outcome.bytes.begin(), outcome.bytes.end())));
    });
  });
}

}  // namespace velmora::commands
