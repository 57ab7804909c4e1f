/*
 * Holds a constant table of operation names and hands it out as a read-only view.
 * Permissions::compiledIn() copies the names into its set, so a line added here grants that
 * operation to the main window at the app origin. It doesn't register a handler: that is done
 * separately through Registry::add, and both must use the same spelling.
 */
#include "core/bridge/operations.h"

#include <array>

namespace velmora::bridge {
namespace {

// Names for the two values of Operation::pageWrapper, so that the table below reads without bare
// true and false.
constexpr bool kWrapped = true, kInvokeOnly = false;

// The array's length is deduced from its entries, so adding or removing one needs no count
// changed. A name listed here without a handler is answered with "was not found", and a handler
// whose name isn't listed with "is not allowed in this window". Lookup compares whole names with
// case, so "files.readdir" would not match "files.readDir".
constexpr std::array kOperations{
    // native commands
    Operation{"fetch_tile_bytes", kInvokeOnly},
    Operation{"open_map_viewer", kInvokeOnly},
    Operation{"check_app_update", kInvokeOnly},
    Operation{"install_app_update", kInvokeOnly},
    Operation{"activate_offline_map", kInvokeOnly},
    Operation{"deactivate_offline_map", kInvokeOnly},
    Operation{"begin_area_download", kInvokeOnly},
    Operation{"finish_area_download", kInvokeOnly},
    Operation{"abort_area_download", kInvokeOnly},
    Operation{"load_sync_key", kInvokeOnly},
    Operation{"store_sync_key", kInvokeOnly},
    // dialogs
    Operation{"dialogs.open", kWrapped},
    Operation{"dialogs.save", kWrapped},
    Operation{"dialogs.ask", kWrapped},
    Operation{"dialogs.confirm", kWrapped},
    Operation{"dialogs.message", kWrapped},
    // files
    Operation{"files.exists", kWrapped},
    Operation{"files.mkdir", kWrapped},
    Operation{"files.readDir", kWrapped},
    Operation{"files.stat", kWrapped},
    Operation{"files.readFile", kWrapped},
    Operation{"files.readTextFile", kWrapped},
    Operation{"files.readTextFileLines", kWrapped},
    Operation{"files.writeFile", kWrapped},
    Operation{"files.writeTextFile", kWrapped},
    Operation{"files.copyFile", kWrapped},
    Operation{"files.remove", kWrapped},
    Operation{"files.open", kWrapped},
    Operation{"files.write", kWrapped},
    Operation{"files.close", kWrapped},
    Operation{"files.discard", kWrapped},
    // paths
    Operation{"paths.documentDir", kWrapped},
    Operation{"paths.homeDir", kWrapped},
    Operation{"paths.dataDir", kWrapped},
    Operation{"paths.downloadDir", kWrapped},
    Operation{"paths.join", kWrapped},
    Operation{"paths.normalize", kWrapped},
    Operation{"paths.resolve", kWrapped},
    Operation{"paths.basename", kWrapped},
    Operation{"paths.dirname", kWrapped},
    Operation{"paths.extname", kWrapped},
    Operation{"paths.isAbsolute", kWrapped},
    // events
    Operation{"events.listen", kWrapped},
    Operation{"events.unlisten", kWrapped},
    Operation{"events.emit", kWrapped},
    Operation{"events.emitTo", kWrapped},
    // opener
    Operation{"opener.openUrl", kWrapped},
    Operation{"opener.openPath", kWrapped},
    Operation{"opener.revealItemInDir", kWrapped},
    Operation{"opener.open", kWrapped},
    // updater: the update commands under service names
    Operation{"updater.check", kInvokeOnly},
    Operation{"updater.download", kInvokeOnly},
    Operation{"updater.install", kInvokeOnly},
    Operation{"updater.downloadAndInstall", kInvokeOnly},
    // process
    Operation{"process.exit", kWrapped},
    Operation{"process.relaunch", kWrapped},
    // window shell, read-only
    Operation{"app.info", kWrapped},
    Operation{"window.info", kWrapped},
    Operation{"window.monitors", kWrapped},
    Operation{"window.cursorPosition", kWrapped},
};

}  // namespace

// The span points into a compile-time constant with static storage, and the names view string
// literals, so callers may keep both for the life of the program.
std::span<const Operation> operations() { return kOperations; }

}  // namespace velmora::bridge
