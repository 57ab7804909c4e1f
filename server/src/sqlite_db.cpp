/*
 * Turns SQLite's C calls into objects that release their handles and report failures to open,
 * prepare, step or exec as SqliteError. A Database is opened first; a Statement is then prepared
 * on its connection, given its parameters and stepped, and the column readers look at the row it
 * stands on. Connections are opened without SQLite's own mutex, so callers must keep two threads
 * from using one at the same time.
 */
#include "sqlite_db.h"

namespace velmora::server {

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    throw SqliteError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
  }
}

Statement& Statement::bind(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty text must stay a text.
  sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
  sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqliteError(std::string("database step failed: ") + sqlite3_errmsg(db_));
}

std::string Statement::text(int column) const { return std::string(textView(column)); }

// The view points into SQLite's memory and lasts only until the next step, reset or destruction of
// the statement. NULL reads as an empty view; isNull() tells the two apart.
std::string_view Statement::textView(int column) const {
  auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

std::string_view Statement::blob(int column) const {
  auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

Database::Database(const std::string& path) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle, and a constructor that throws runs no destructor, so
    // the handle is closed here, after its message has been copied.
    std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError("cannot open " + path + ": " + error);
  }
  sqlite3_busy_timeout(db_, 10'000);
}

void Database::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : "unknown error";
    sqlite3_free(message);
    throw SqliteError(error);
  }
}

}  // namespace velmora::server
