// activate_offline_map(name): opens the map once (header check, layout and zoom recognition against the
// real file) and answers what a tile layer needs. deactivate_offline_map(name): closes it. Both run on
// the file pool: opening reads the file and may take a while on a large or slow disk.
#include "core/commands/offline_maps.h"

#include "core/bridge/args.h"

namespace velmora::commands {
namespace {

nlohmann::json describe(const offline::ActiveMap& active, const std::string& origin) {
  const offline::MapInfo& info = active.map->info();
  return {
      {"name", active.name},
      {"id", active.id},
      {"layout", info.layout == offline::Layout::MBTiles ? "mbtiles" : "sqlitedb"},
      {"minZoom", info.minZoom},
      {"maxZoom", info.maxZoom},
      {"format", info.mime},
      {"url", offlineTileTemplate(origin, active.id)},
  };
}

}  // namespace

std::string offlineTileTemplate(const std::string& origin, const std::string& id) {
  return origin + "/offline/" + id + "/{z}/{x}/{y}";
}

void registerOfflineMaps(bridge::Registry& registry, offline::ActiveMaps& maps, WorkerPool& files, std::string origin) {
  registry.add("activate_offline_map", [&maps, &files, origin](const bridge::Call& call, bridge::Reply reply) {
    files.post([&maps, origin, name = bridge::args::text(call.args, "name"), reply] {
      offline::ActiveMaps::Activated activated = maps.activate(name);
      if (!activated.map) return (void)reply.error(activated.error);
      reply.ok(describe(*activated.map, origin));
    });
  });
  registry.add("deactivate_offline_map", [&maps, &files](const bridge::Call& call, bridge::Reply reply) {
    files.post([&maps, name = bridge::args::text(call.args, "name"), reply] { reply.ok(maps.deactivate(name)); });
  });
}

}  // namespace velmora::commands
