// Reading a command's arguments by name; a missing or mistyped one throws ArgError, which the
// dispatcher turns into "Command <name>: invalid argument '<arg>': <reason>".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::bridge {

struct ArgError : std::runtime_error {
  ArgError(std::string arg, std::string reason)
      : std::runtime_error(arg + ": " + reason), arg(std::move(arg)), reason(std::move(reason)) {}
  std::string arg, reason;
};

namespace args {
using json = nlohmann::json;

std::string text(const json& args, const char* name);
std::optional<std::string> optionalText(const json& args, const char* name);  // absent or null: nullopt
bool flag(const json& args, const char* name, bool fallback);
std::uint64_t unsignedInteger(const json& args, const char* name);
std::int64_t integer(const json& args, const char* name, std::int64_t fallback);
std::vector<std::string> textList(const json& args, const char* name);
// An optional object; absent or null gives an empty object.
json object(const json& args, const char* name);
// Any JSON value; absent gives null.
json value(const json& args, const char* name);
}  // namespace args

}  // namespace velmora::bridge
