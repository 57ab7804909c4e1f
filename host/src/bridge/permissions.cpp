/*
 * Decides whether a call from a page may run a native operation. A Permissions object joins one
 * window label, one origin and a set of operation names, and a call passes only if it matches all
 * three. compiledIn holds the program's own grant, whose origin comes from appOrigin. An operation
 * missing from that list is refused by allows, so a new one has to be added there as well as
 * implemented.
 */
#include "bridge/permissions.h"

#include "build_config.h"

namespace velmora::bridge {

Permissions::Permissions(std::string window, std::string origin, std::set<std::string, std::less<>> operations)
    : window_(std::move(window)), origin_(std::move(origin)), operations_(std::move(operations)) {}

std::string Permissions::appOrigin() { return std::string(build::kScheme) + "://localhost"; }

const Permissions& Permissions::compiledIn() {
  // A function-local static is built on the first call, once even with several threads, and
  // callers share the same constant object.
  static const Permissions main("main", appOrigin(),
                                {
                                    // native commands
                                    "fetch_tile_bytes", "open_map_viewer", "check_app_update", "install_app_update",
                                    // dialogs
                                    "dialogs.open", "dialogs.save", "dialogs.ask", "dialogs.confirm", "dialogs.message",
                                    // files
                                    "files.exists", "files.mkdir", "files.readDir", "files.stat", "files.readFile",
                                    "files.readTextFile", "files.readTextFileLines", "files.writeFile",
                                    "files.writeTextFile", "files.copyFile", "files.remove", "files.open", "files.write",
                                    "files.close",
                                    // paths
                                    "paths.documentDir", "paths.homeDir", "paths.dataDir", "paths.downloadDir",
                                    "paths.join", "paths.normalize", "paths.resolve", "paths.basename", "paths.dirname",
                                    "paths.extname", "paths.isAbsolute",
                                    // events
                                    "events.listen", "events.unlisten", "events.emit", "events.emitTo",
                                    // opener
                                    "opener.openUrl", "opener.openPath", "opener.revealItemInDir", "opener.open",
                                    // updater
                                    "updater.check", "updater.download", "updater.install", "updater.downloadAndInstall",
                                    // process
                                    "process.exit", "process.relaunch",
                                    // window shell, read-only
                                    "app.info", "window.info", "window.monitors", "window.cursorPosition",
                                });
  return main;
}

// Both texts must be equal to the last character: another case, a port or a trailing slash in the
// origin makes the check fail.
bool Permissions::grantsContext(const CallContext& ctx) const {
  return ctx.window == window_ && ctx.origin == origin_;
}

// Names match whole, with no prefixes or wildcards. The set's std::less<> comparator lets a
// string_view be looked up without building a string.
bool Permissions::allows(const CallContext& ctx, std::string_view operation) const {
  return grantsContext(ctx) && operations_.find(operation) != operations_.end();
}

}  // namespace velmora::bridge
