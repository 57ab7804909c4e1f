// Events service: page listeners, page-to-page emits, and the start-up "ready" report.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core/bridge/args.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

using json = nlohmann::json;

namespace velmora::services {
namespace {

// Milliseconds since the kernel started this process, so the figure includes loading the executable.
long long msSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');  // the command name may contain spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) {
      struct timespec now;
      clock_gettime(CLOCK_BOOTTIME, &now);
      double startMs = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
      return static_cast<long long>(now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startMs);
    }
  }
  return -1;
}

struct EventState {
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::string> listeners;  // id -> event
  bool readyReported = false;
};

std::string eventName(const bridge::Call& call) {
  std::string name = bridge::args::text(call.args, "event");
  if (name.empty()) throw bridge::ArgError("event", "expected a non-empty name");
  return name;
}

}  // namespace

void registerEvents(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  auto state = std::make_shared<EventState>();
  using bridge::Call;
  using bridge::Reply;
  namespace args = bridge::args;

  registry.add("events.listen", [state](const Call& call, Reply reply) {
    std::uint64_t id = state->nextId++;
    state->listeners[id] = eventName(call);
    reply.ok(id);
  });
  registry.add("events.unlisten", [state](const Call& call, Reply reply) {
    eventName(call);
    state->listeners.erase(args::unsignedInteger(call.args, "id"));
    reply.ok();
  });
  registry.add("events.emit", [state, &app](const Call& call, Reply reply) {
    std::string event = eventName(call);
    if (event == "vmd-ready") {
      if (app.options().reportReady && !state->readyReported) {
        std::printf("velmora: ready %lld\n", msSinceProcessStart());
        std::fflush(stdout);
      }
      state->readyReported = true;
      // Every load of the document: a main window made again has a new page.
      app.pageReady();
    }
    app.emit("", event, args::value(call.args, "payload"));
    reply.ok();
  });
  registry.add("events.emitTo", [&app](const Call& call, Reply reply) {
    // The target is a window label (or {label}); only windows with a bridge receive anything.
    json target = args::value(call.args, "target");
    std::string label;
    if (target.is_string())
      label = target.get<std::string>();
    else if (target.is_object() && target.contains("label") && target["label"].is_string())
      label = target["label"].get<std::string>();
    else
      throw bridge::ArgError("target", "expected a window label");
    std::string event = eventName(call);
    if (!label.empty()) app.emit(label, event, args::value(call.args, "payload"));
    reply.ok();
  });
}

}  // namespace velmora::services
