// A strict JSON checker that builds no document tree. A pushed working state can be tens of
// megabytes; it is stored as the text it arrived in, so only its well-formedness and the spans of
// a few members are needed, not the millions of values a parsed tree would allocate.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

/// Why `text` is not one JSON value (RFC 8259, UTF-8, white space around it allowed), with the
/// byte offset; empty when it is one. Nesting deeper than `maxDepth` is refused too.
std::string jsonProblem(std::string_view text, std::size_t maxDepth = 512);

struct JsonMember {
  std::string name;        // decoded
  std::string_view value;  // the value's text, exactly as written
};

/// The members of the JSON object `text` (already checked), in order; nothing when it is not an object.
std::optional<std::vector<JsonMember>> jsonObjectMembers(std::string_view text);

}  // namespace velmora::server
