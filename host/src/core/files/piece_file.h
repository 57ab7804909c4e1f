// A file written from a plan of pieces, so that a large text which changes little between writes
// (the state file: a hundred megabytes of track points, a few kilobytes of edits) need not cross
// from the page again each time. A piece is a literal text, a literal remembered under a name, or a
// named piece of the previous write, copied from the file that write made. The names are the
// writer's; they are good only for the file this registry itself wrote last (same device, inode,
// size and modification time), so a file replaced by anything else asks for everything again.
//
// Body: the plan, then each literal, each preceded by one 0x01 byte (JSON text never holds a raw
// control character). The plan is space-separated tokens: "L" a literal, "D<name>" a literal to
// remember, "R<name>" the named piece of the previous write; names are [A-Za-z0-9_-]+.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

// A file as it was when this program last wrote or read it; any other writer changes one of these.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;

  static FileIdentity of(const struct stat& st);
  bool operator==(const FileIdentity&) const = default;
  std::string token() const;  // for the page to hand back
};

enum class PieceWrite {
  Written,
  Stale,     // a named piece this registry does not hold for the file as it is now: send them all
  BadPlan,   // the plan does not parse or does not match the literals
};

class PieceFiles {
 public:
  // Replaces `path` whole or not at all (temporary file, fsync, rename) with the pieces of `body`.
  // Stale and BadPlan leave the file untouched. Throws FileFailure when the file system fails.
  PieceWrite write(const std::filesystem::path& path, std::string_view body);

 private:
  struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  struct Record {
    FileIdentity file;
    std::unordered_map<std::string, Range> pieces;
  };

  std::mutex mutex_;  // one write at a time: a write reads the record the previous one left
  std::map<std::filesystem::path, Record> records_;
};

}  // namespace velmora
