// A look at a file's first 100 bytes before SQLite opens it: SQLite itself takes an empty file for an
// empty database and reads a truncated one until a missing page is needed, long after activation.
#pragma once

#include <filesystem>

namespace velmora::offline {

enum class FileVerdict { Sqlite, Missing, Empty, NotSqlite, Truncated, Unreadable };

// Truncated: shorter than the header, or shorter than the page count the header vouches for.
FileVerdict inspectSqliteFile(const std::filesystem::path& path);

}  // namespace velmora::offline
