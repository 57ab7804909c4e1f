/*
 * Builds a tile database under a temporary name and renames it once it is complete. create() makes
 * the file, the tables, the insert statement and the first transaction; put() adds tiles through
 * that statement and renews the transaction in batches. finish() or abort() then ends the writer
 * for good, and later puts answer Closed. The mutex guards the connection, the statement, the
 * counters and the done flag they share.
 */
#include "core/offline/tile_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "core/offline/tile_mime.h"

namespace velmora::offline {
namespace {

// The journal is off: the temporary file is thrown away on any failure, so it needs no recovery, and
// the rename is what makes the result durable. Transactions are committed in batches so the page
// cache, not the tile count, bounds the memory.
constexpr int kCommitEvery = 256;

std::string randomTag() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> hex(0, 15);
  std::string tag;
  for (int i = 0; i < 8; ++i) tag += "0123456789abcdef"[hex(device)];
  return tag;
}

// Must be called before the handle is closed, because the message belongs to it. The handle is
// null when SQLite could not allocate one.
std::string sqliteError(sqlite3* db, const char* what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Answers 0 or an errno value, saved before close() can change it. The flags let it sync a file
// or, with O_DIRECTORY, a folder.
int fsyncPath(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

}  // namespace

TileWriter::Created TileWriter::create(const std::filesystem::path& target, ZoomVariant variant, int minZoom, int maxZoom) {
  if (!target.is_absolute() || target.filename().empty()) return {nullptr, "Путь сохранения не задан"};
  if (minZoom < 0 || maxZoom > 30 || minZoom > maxZoom) return {nullptr, "Неверный диапазон зумов"};
  std::unique_ptr<TileWriter> writer(new TileWriter());
  writer->target_ = target;
  writer->variant_ = variant;
  writer->minZoom_ = minZoom;
  writer->maxZoom_ = maxZoom;
  const std::filesystem::path folder = target.parent_path();

  // The temporary file is made here, exclusively and without following a link, before SQLite sees it.
  int fd = -1;
  // EEXIST means the name is taken, so another tag is tried; a different error would repeat and
  // ends the attempts at once.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    // For map.sqlitedb the name looks like .map.sqlitedb.0a1b2c3d.vmd-download. Sharing the
    // target's folder keeps the later rename within one directory.
    writer->temp_ = folder / ("." + target.filename().string() + "." + randomTag() + std::string(kDownloadTempSuffix));
    fd = ::open(writer->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      return {nullptr, "Не удалось создать файл " + writer->temp_.string() + ": " + std::strerror(errno)};
    }
  }
  if (fd < 0) return {nullptr, "Не удалось создать временный файл в " + folder.string()};
  ::close(fd);

  if (sqlite3_open_v2(writer->temp_.c_str(), &writer->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    std::string error = sqliteError(writer->db_, "Не удалось открыть базу");
    // SQLite usually hands back a handle even when opening fails, and it still has to be closed.
    // The message was copied first for that reason.
    writer->abort();
    return {nullptr, error};
  }
  std::string error;
  // RMaps numbering reverses the order: zooms 3 to 10 are stored as 14 to 7, so the smaller and
  // larger are picked after conversion, giving 7 and 14. This row stands if no tile is stored.
  const std::string info = "INSERT INTO info (minzoom, maxzoom) VALUES (" +
                           std::to_string(std::min(variantStoredZ(variant, minZoom), variantStoredZ(variant, maxZoom))) + ", " +
                           std::to_string(std::max(variantStoredZ(variant, minZoom), variantStoredZ(variant, maxZoom))) + ")";
  bool ok = writer->execLocked("PRAGMA journal_mode=OFF", error) && writer->execLocked("PRAGMA synchronous=OFF", error) &&
            writer->execLocked("CREATE TABLE tiles (x INTEGER, y INTEGER, z INTEGER, s INTEGER, image BLOB, "
                               "PRIMARY KEY (x, y, z, s))",
                               error) &&
            writer->execLocked("CREATE TABLE info (minzoom INTEGER, maxzoom INTEGER)", error) &&
            writer->execLocked(info.c_str(), error) && writer->execLocked("BEGIN", error);
  // OR IGNORE turns a repeated (x, y, z, s) into a successful step with no row changed, which
  // put() reports as Duplicate.
  if (ok && sqlite3_prepare_v2(writer->db_, "INSERT OR IGNORE INTO tiles (x, y, z, s, image) VALUES (?, ?, ?, 0, ?)", -1,
                               &writer->insert_, nullptr) != SQLITE_OK) {
    error = sqliteError(writer->db_, "Не удалось подготовить запись");
    ok = false;
  }
  if (!ok) {
    writer->abort();
    return {nullptr, error};
  }
  return {std::move(writer), ""};
}

// After finish() or abort() the done flag is set and this call changes nothing.
TileWriter::~TileWriter() { abort(); }

// The caller holds the mutex, or, as in create(), owns a writer no other thread can reach yet. The
// message is allocated by SQLite and must be released with sqlite3_free, which accepts null.
bool TileWriter::execLocked(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = std::string("SQLite: ") + (message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

// The image and range tests run before locking, as they read only the arguments and fields set
// once in create().
TileWriter::Put TileWriter::put(int z, int x, int y, std::string_view bytes) {
  if (!imageMimeOf(bytes)) return {PutStatus::NotImage, "Ответ сервера не является изображением"};
  // Shifting right by z gives 0 only below 2^z: at zoom 3, 7 becomes 0 but 8 becomes 1 and is
  // refused.
  if (z < minZoom_ || z > maxZoom_ || x < 0 || y < 0 || (z < 31 && (std::int64_t(x) >> z) != 0) ||
      (z < 31 && (std::int64_t(y) >> z) != 0)) {
    return {PutStatus::OutOfRange, "Тайл вне области скачивания"};
  }
  std::lock_guard lock(mutex_);
  if (done_ || !db_) return {PutStatus::Closed, "Скачивание уже завершено"};
  // A statement that has been stepped must be reset before new values can be bound.
  sqlite3_reset(insert_);
  sqlite3_bind_int(insert_, 1, x);
  sqlite3_bind_int(insert_, 2, y);
  sqlite3_bind_int64(insert_, 3, variantStoredZ(variant_, z));
  // SQLITE_STATIC lets SQLite read the caller's bytes without a copy. They need to live only
  // through the step, and clearing the bindings afterwards drops the pointer.
  sqlite3_bind_blob64(insert_, 4, bytes.data(), bytes.size(), SQLITE_STATIC);
  int rc = sqlite3_step(insert_);
  sqlite3_clear_bindings(insert_);
  if (rc != SQLITE_DONE) return {PutStatus::Error, sqliteError(db_, "Ошибка записи тайла")};
  // The tile stored first is kept, and a duplicate counts neither towards the total nor the batch.
  if (sqlite3_changes(db_) == 0) return {PutStatus::Duplicate, ""};
  ++stored_;
  // The 256th new tile closes the batch. A new transaction follows at once, because finish() ends
  // with a COMMIT that needs one open.
  if (++sinceCommit_ >= kCommitEvery) {
    sinceCommit_ = 0;
    std::string error;
    if (!execLocked("COMMIT", error) || !execLocked("BEGIN", error)) return {PutStatus::Error, error};
  }
  return {PutStatus::Stored, ""};
}

TileWriter::Finished TileWriter::finish() {
  std::lock_guard lock(mutex_);
  if (done_ || !db_) return {false, "Скачивание уже завершено", stored_};
  std::string error;
  // info = the smallest and largest stored z, so a stopped download describes what it holds.
  bool ok = execLocked("UPDATE info SET minzoom = (SELECT min(z) FROM tiles), maxzoom = (SELECT max(z) FROM tiles) "
                       "WHERE EXISTS (SELECT 1 FROM tiles)",
                       error) &&
            execLocked("COMMIT", error);
  // With a statement still unfinalized, sqlite3_close would answer SQLITE_BUSY and keep the
  // connection open.
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (sqlite3_close(db_) != SQLITE_OK && ok) {
    ok = false;
    error = sqliteError(db_, "Не удалось закрыть базу");
  }
  db_ = nullptr;
  if (ok) {
    // SQLite ran with synchronous off, so the contents are forced to disk before the rename;
    // otherwise a power loss could leave the final name on unwritten data.
    if (int err = fsyncPath(temp_, O_RDONLY)) {
      ok = false;
      error = "Не удалось записать " + temp_.string() + ": " + std::strerror(err);
    }
  }
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    error = "Не удалось сохранить " + target_.string() + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp_.c_str());
    done_ = true;
    return {false, error, stored_};
  }
  // The rename is an entry in the folder, so the folder is synced as well to make it last.
  fsyncPath(target_.parent_path(), O_RDONLY | O_DIRECTORY);
  done_ = true;
  return {true, "", stored_};
}

// Expects the mutex to be held. The null checks and resets allow it to run on a partly built
// writer.
void TileWriter::closeLocked() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void TileWriter::abort() {
  std::lock_guard lock(mutex_);
  if (done_) return;
  closeLocked();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  done_ = true;
}

std::int64_t TileWriter::tiles() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

bool TileWriter::open() const {
  std::lock_guard lock(mutex_);
  return !done_ && db_;
}

// Must not run while a download is writing into this folder: its live temporary file passes the
// same name test.
int removeStaleDownloads(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > kDownloadTempSuffix.size() + 1 && name.front() == '.' && name.ends_with(kDownloadTempSuffix) &&
        it->is_regular_file(ec) && !it->is_symlink(ec)) {
      if (::unlink(it->path().c_str()) == 0) ++removed;
    }
  }
  return removed;
}

}  // namespace velmora::offline
