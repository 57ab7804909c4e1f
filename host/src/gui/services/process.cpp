// Process service: exit with a code, or start again.
#include <glib.h>

#include <vector>

#include "core/bridge/args.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

namespace velmora::services {

void registerProcess(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  registry.add("process.exit", [&app](const bridge::Call& call, bridge::Reply reply) {
    auto code = bridge::args::integer(call.args, "code", 0);
    reply.ok();
    // After the reply has been handed over.
    app::Application::onMainLoop([&app, code] { app.quit(static_cast<int>(code & 0xff)); });
  });
  registry.add("process.relaunch", [&app](const bridge::Call&, bridge::Reply reply) {
    // The own executable, with the arguments this process was started with.
    char* self = g_file_read_link("/proc/self/exe", nullptr);
    std::vector<char*> argv;
    argv.push_back(self);
    for (size_t i = 1; i < app.options().argv.size(); ++i) argv.push_back(const_cast<char*>(app.options().argv[i].c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    bool ok = self && g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
    g_free(self);
    if (!ok) {
      reply.error(std::string("Cannot relaunch: ") + (error ? error->message : "the executable is unknown"));
      g_clear_error(&error);
      return;
    }
    reply.ok();
    app::Application::onMainLoop([&app] { app.quit(0); });
  });
}

}  // namespace velmora::services
