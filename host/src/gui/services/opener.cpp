// Opener service: addresses and folders handed to the system's default handlers.
#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "core/bridge/args.h"
#include "core/opener/opener_filter.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

namespace fs = std::filesystem;

namespace velmora::services {
namespace {

using bridge::Call;
using bridge::Reply;
namespace args = bridge::args;

// Travels through the asynchronous launch and is freed by onLaunched; the address is kept only for
// the error text.
struct Launch {
  Reply reply;
  std::string uri;
};

// Takes ownership of the Launch first, so both outcomes free it, and answers the page only when
// the system reports how the launch went.
void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    launch->reply.ok();
  } else {
    launch->reply.error("Cannot open " + launch->uri + ": " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
  }
}

// Does not check the address; callers must pass one that passed isOpenableUrl or came from
// folderUri.
void launch(const std::string& uri, Reply reply) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, onLaunched, new Launch{reply, uri});
}

std::string refusedText(const std::string& url) {
  return "Opening " + url + " is not allowed: only http, https, mailto and tel addresses open";
}

// A folder to show: absolute and existing.
std::optional<std::string> folderUri(const std::string& path, std::string* error) {
  std::error_code ec;
  // Each error text starts with the path because openPath puts "Cannot open " in front: "maps"
  // gives "Cannot open maps is not an absolute path".
  if (!fs::path(path).is_absolute()) {
    *error = path + " is not an absolute path";
    return std::nullopt;
  }
  // With the error_code overload, a missing or unreadable path reads as not a folder instead of
  // throwing. A regular file is refused here too.
  if (!fs::is_directory(path, ec)) {
    *error = path + " is not a folder";
    return std::nullopt;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri;
  g_free(uri);
  g_object_unref(file);
  return out;
}

// Serves the page's own request and is also the fallback for a failed reveal, so every path
// through it must answer the reply.
void openPath(const std::string& path, Reply reply) {
  std::string error;
  if (auto uri = folderUri(path, &error))
    launch(*uri, reply);
  else
    reply.error("Cannot open " + error);
}

// Keeps the containing folder alongside the reply, so that a failed D-Bus call can still fall back
// to opening it.
struct Reveal {
  Reply reply;
  std::string parent;
};

// Only success or failure matters, so the returned value is dropped unread. On failure the reply
// is not answered here but passed to openPath, which keeps it to one answer.
void onRevealed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GVariant* ret = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (ret) {
    g_variant_unref(ret);
    reveal->reply.ok();
    return;
  }
  // No file manager speaks the interface: show the containing folder instead.
  g_message("file manager cannot show the item (%s); opening its folder", error ? error->message : "?");
  g_clear_error(&error);
  openPath(reveal->parent, reveal->reply);
}

// State for the first wait, for the session bus. Once the call to the file manager is under way, a
// Reveal carries on what is still needed.
struct RevealRequest {
  Reply reply;
  std::string path, parent;
};

// Second step of revealItem. Without a session bus no file manager can be asked, so the containing
// folder is opened directly.
void onBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> req(static_cast<RevealRequest*>(data));
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return openPath(req->parent, req->reply);
  GFile* file = g_file_new_for_path(req->path.c_str());
  char* uri = g_file_get_uri(file);
  // The "^as" format reads a null-terminated array, hence the closing nullptr. The variant copies
  // the strings, so the URI can be freed while the call is still pending.
  const char* uris[] = {uri, nullptr};
  // No answer within 5000 ms ends in onRevealed as an error, which triggers the folder fallback.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, onRevealed, new Reveal{req->reply, req->parent});
  g_free(uri);
  g_object_unref(file);
  g_object_unref(bus);
}

// The chain is revealItem, onBus, onRevealed, with openPath as the way out of the last two.
// symlink_status looks at the link itself, so a link whose target is gone can still be revealed.
void revealItem(const std::string& path, Reply reply) {
  std::error_code ec;
  if (!fs::path(path).is_absolute() || !fs::exists(fs::symlink_status(path, ec))) {
    reply.error("Cannot reveal " + path + ": no such file or folder");
    return;
  }
  // Normalised as text before taking the parent: "/a/b/../c.txt" becomes "/a/c.txt", so the
  // fallback folder is "/a".
  std::string parent = fs::path(path).lexically_normal().parent_path().string();
  // Asynchronous: getting the session bus may start one.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, new RevealRequest{reply, path, parent});
}

}  // namespace

// For callers with no page waiting for an answer: a failure is only logged. The address is copied
// to the heap for that message and freed by the callback.
void launchDefault(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> u(static_cast<std::string*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          g_warning("cannot open %s: %s", u->c_str(), error ? error->message : "?");
          g_clear_error(&error);
        }
      },
      new std::string(uri));
}

// The handlers capture nothing; the application is used only to reach the registry.
void registerOpener(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  registry.add("opener.openUrl", [](const Call& call, Reply reply) {
    std::string url = args::text(call.args, "url");
    if (!isOpenableUrl(url)) return (void)reply.error(refusedText(url));
    launch(url, reply);
  });
  registry.add("opener.openPath", [](const Call& call, Reply reply) { openPath(args::text(call.args, "path"), reply); });
  registry.add("opener.revealItemInDir",
        [](const Call& call, Reply reply) { revealItem(args::text(call.args, "path"), reply); });
  // The older single operation: an address or a folder.
  registry.add("opener.open", [](const Call& call, Reply reply) {
    // An address is tried first, then an absolute path. Anything else, such as "maps/a", gets the
    // refusal text for addresses.
    std::string target = args::text(call.args, "target");
    if (isOpenableUrl(target)) return launch(target, reply);
    if (fs::path(target).is_absolute()) return openPath(target, reply);
    reply.error(refusedText(target));
  });
}

}  // namespace velmora::services
