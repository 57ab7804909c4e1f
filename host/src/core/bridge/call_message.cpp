/*
 * Turns one JSON text into a CallMessage and reports malformed input through its error field. The
 * checks go from the whole text inwards, so what was read before a failure, above all the id,
 * stays in the result.
 */
#include "core/bridge/call_message.h"

#include <charconv>
#include <cstdint>

namespace velmora::bridge {
namespace {

using json = nlohmann::json;

// The page's bridge writes the id first: {"id":<digits>,...
json leadingId(std::string_view text) {
  constexpr std::string_view prefix = "{\"id\":";
  if (text.substr(0, prefix.size()) != prefix) return nullptr;
  std::string_view rest = text.substr(prefix.size());
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
  // The digits must end at a comma: {"id":7,"cmd"... gives 7, while {"id":7} gives null, as do a
  // minus sign, a space and a number beyond 64 bits.
  if (ec != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != ',') return nullptr;
  return id;
}

// "[json.exception.parse_error.101] parse error at …": the part after the bracket.
std::string readerReason(const std::exception& e) {
  std::string_view what = e.what();
  if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string_view::npos)
    what.remove_prefix(close + 2);
  return std::string(what);
}

}  // namespace

CallMessage parseCallMessage(std::string_view text) {
  CallMessage m;
  json call;
  try {
    call = json::parse(text);
  } catch (const json::exception& e) {
    m.id = leadingId(text);
    m.error = "Malformed bridge message: " + readerReason(e);
    return m;
  }
  if (!call.is_object() || !call.contains("id") || !call["id"].is_number()) {
    m.error = "Malformed bridge message: no call id";
    return m;
  }
  // Stored before the command name is checked, so that error still carries the id.
  m.id = call["id"];
  if (!call.contains("cmd") || !call["cmd"].is_string()) {
    m.error = "Malformed bridge message: no command name";
    return m;
  }
  m.name = call["cmd"].get<std::string>();
  // An explicit null stays null here; the dispatcher treats it as an empty object.
  m.args = call.contains("args") ? std::move(call["args"]) : json::object();
  return m;
}

}  // namespace velmora::bridge
