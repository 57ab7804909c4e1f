// open_map_viewer(url, title): shows an external map link in the second window, for the map
// services of the allow-list only.
#include <memory>

#include "command_settings.h"
#include "core/bridge/args.h"
#include "core/viewer/viewer_rules.h"
#include "gui/app/application.h"
#include "gui/commands/commands.h"
#include "gui/viewer/map_viewer.h"

namespace velmora::commands {

void registerOpenMapViewer(bridge::Registry& registry, app::Application& app) {
  auto window = std::make_shared<viewer::MapViewer>(app);
  registry.add("open_map_viewer", [window](const bridge::Call& call, bridge::Reply reply) {
    std::string url = bridge::args::text(call.args, "url");
    std::string title = viewer::windowTitle(bridge::args::text(call.args, "title"));
    viewer::LinkCheck link = viewer::checkLink(url, settings::mapViewerHosts());
    if (!link.url) return (void)reply.error(link.error);
    if (auto error = window->show(*link.url, title)) return (void)reply.error(*error);
    reply.ok();
  });
}

}  // namespace velmora::commands
