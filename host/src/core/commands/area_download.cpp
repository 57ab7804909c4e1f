/*
 * Keeps the tile writers of running downloads under numeric ids and connects them to three
 * commands. Beginning validates the request, creates the writer and registers it; finishing or
 * aborting takes it out of the map first and then works on it without the lock. The commands do
 * their file work on the pool, and the mutex guards the map and the id counter.
 */
#include "core/commands/area_download.h"

#include <sys/stat.h>

#include "core/bridge/args.h"

namespace velmora::commands {
namespace {

// Compares the ending with ASCII letters folded to lower case: "Area.SQLITEDB" passes, while a
// bare ".sqlitedb" fails because a name must stand before the extension.
bool endsWithSqlitedb(const std::string& name) {
  static const std::string ext = ".sqlitedb";
  if (name.size() <= ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = name[name.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

}  // namespace

AreaDownloads::Begun AreaDownloads::begin(const std::string& path, const std::string& variant, std::int64_t minZoom,
                                          std::int64_t maxZoom) {
  if (variant != "rmaps" && variant != "osmand") return {0, "", "Неизвестный формат: " + variant};
  // Keeps both zooms within 0 to 30, which also makes the narrowing to int below lossless.
  if (minZoom < 0 || maxZoom > 30 || minZoom > maxZoom) return {0, "", "Неверный диапазон зумов"};
  PathScope::Result checked = scope_.check(path);
  if (!checked.ok) return {0, "", checked.error};
  if (!endsWithSqlitedb(checked.resolved.filename().string())) return {0, "", "Файл карты должен иметь расширение .sqlitedb"};
  struct stat st {};
  if (::stat(checked.resolved.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return {0, "", "Папка не найдена: " + checked.resolved.parent_path().string()};
  }
  offline::TileWriter::Created created = offline::TileWriter::create(
      checked.resolved, variant == "rmaps" ? offline::ZoomVariant::RMaps : offline::ZoomVariant::OsmAnd, int(minZoom),
      int(maxZoom));
  if (!created.writer) return {0, "", created.error};
  // Taken after the file has been created, so a slow disk doesn't hold up lookups of other
  // downloads.
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_++;
  writers_[id] = std::move(created.writer);
  return {id, checked.resolved.string(), ""};
}

std::shared_ptr<offline::TileWriter> AreaDownloads::find(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = writers_.find(id);
  return it == writers_.end() ? nullptr : it->second;
}

// Lookup and removal share one lock, so when a finish and an abort race for the same id, one gets
// the writer and the other null. A pointer obtained earlier from find() still keeps the writer
// alive.
std::shared_ptr<offline::TileWriter> AreaDownloads::take(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = writers_.find(id);
  if (it == writers_.end()) return nullptr;
  std::shared_ptr<offline::TileWriter> writer = std::move(it->second);
  writers_.erase(it);
  return writer;
}

void registerAreaDownload(bridge::Registry& registry, AreaDownloads& downloads, WorkerPool& files) {
  registry.add("begin_area_download", [&downloads, &files](const bridge::Call& call, bridge::Reply reply) {
    // Arguments are read in the captures, before the job is queued, so an ArgError still reaches
    // the dispatcher. A zoom left at the fallback -1 is refused by begin().
    files.post([&downloads, reply, path = bridge::args::text(call.args, "path"),
                variant = bridge::args::text(call.args, "variant"), minZoom = bridge::args::integer(call.args, "minZoom", -1),
                maxZoom = bridge::args::integer(call.args, "maxZoom", -1)] {
      AreaDownloads::Begun begun = downloads.begin(path, variant, minZoom, maxZoom);
      if (!begun.id) return (void)reply.error(begun.error);
      reply.ok({{"id", begun.id}, {"path", begun.path}});
    });
  });
  registry.add("finish_area_download", [&downloads, &files](const bridge::Call& call, bridge::Reply reply) {
    files.post([&downloads, reply, id = bridge::args::unsignedInteger(call.args, "id")] {
      std::shared_ptr<offline::TileWriter> writer = downloads.take(id);
      if (!writer) return (void)reply.error("Скачивание не найдено");
      offline::TileWriter::Finished finished = writer->finish();
      // The id is already gone from the map, so a failed finish can't be retried with it.
      if (!finished.ok) return (void)reply.error(finished.error);
      reply.ok({{"path", writer->target().string()}, {"tiles", finished.tiles}});
    });
  });
  registry.add("abort_area_download", [&downloads, &files](const bridge::Call& call, bridge::Reply reply) {
    files.post([&downloads, reply, id = bridge::args::unsignedInteger(call.args, "id")] {
      std::shared_ptr<offline::TileWriter> writer = downloads.take(id);
      if (writer) writer->abort();
      // An unknown id is answered with false, not with an error.
      reply.ok(writer != nullptr);
    });
  });
}

}  // namespace velmora::commands
