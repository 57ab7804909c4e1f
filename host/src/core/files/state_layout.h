// Where the track entries lie in a state file's text, so the page can be sent the small rest of
// the document first and the tracks (nearly all of its bytes) after its map is usable. One pass
// checks the whole text is JSON as a JSON reader takes it (a UTF-8 byte-order mark and
// surrounding whitespace allowed; bytes inside strings are not checked as UTF-8, the page's
// decoder replaces bad ones) and finds the entries of the top-level object's "tracks" array.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

struct StateLayout {
  bool json = false;
  // The text is a JSON object with exactly one member named "tracks" (written without escapes;
  // no other member's name has any), and that member is an array.
  bool split = false;
  std::size_t open = 0;   // offset of the array's '['
  std::size_t close = 0;  // offset of its ']'
  std::vector<std::pair<std::size_t, std::size_t>> entries;  // [begin, end) of each entry
};

StateLayout scanStateLayout(std::string_view text);

}  // namespace velmora
