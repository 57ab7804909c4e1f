// Reading one call message of the relay: JSON text {"id", "cmd", "args"}. A message the JSON
// reader refuses (a lone UTF-16 surrogate escape is enough) still gives the call's id when the
// text starts the way the page's bridge writes it, so the refusal reaches the waiting promise.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmora::bridge {

struct CallMessage {
  nlohmann::json id;  // null when even the id could not be read
  std::string name;
  nlohmann::json args;
  std::string error;  // empty for a well-formed call
};

CallMessage parseCallMessage(std::string_view text);

}  // namespace velmora::bridge
