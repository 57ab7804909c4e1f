// Reading the state file in two parts: first the document with its tracks array emptied (what the
// page needs for a usable map), then the tracks' entries, from the same file only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/files/piece_file.h"

namespace velmora {

struct StateHead {
  enum class Kind { Whole, Split, NotJson };
  Kind kind = Kind::Whole;
  std::string text;       // Whole: the file's text; Split: the document with "tracks": []
  std::size_t tracks = 0; // Split: the number of entries held back
  std::string file;       // Split: the token the tracks request hands back
};

class StateReads {
 public:
  // Holds the tracks back only when their entries take `splitFrom` bytes or more: a smaller file is
  // applied faster whole than in two requests. Throws FileFailure (ENOENT for a missing file).
  StateHead head(const std::filesystem::path& path, std::size_t limit, std::size_t splitFrom);

  // The entries held back by the last head() of `path`, if the file is still the one it read:
  // "<begin>,<end>,…" (byte offsets of each entry after the line), a line feed, then the bytes from
  // the first entry's start to the last one's end. Nullopt when the file changed or was not read.
  // Throws FileFailure.
  std::optional<std::string> tracks(const std::filesystem::path& path, const std::string& file);

 private:
  struct Held {
    FileIdentity file;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string offsets;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Held> held_;
};

}  // namespace velmora
