/*
 * Reads typed values out of a call's JSON arguments, so that commands need no checks of their own.
 * Each reader finds its member through lookup, treats JSON null like a missing one, and throws
 * ArgError with the argument's name when the type is wrong. text and unsignedInteger insist on a
 * value; the others have a substitute for a missing one.
 */
#include "core/bridge/args.h"

#include <cmath>

namespace velmora::bridge::args {
namespace {

// Returns nullptr for a missing name and also when args is not an object; the pointer is valid
// only as long as args is.
const json* lookup(const json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

const json& required(const json& args, const char* name) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) throw ArgError(name, "missing");
  return *v;
}

// JSON from the page carries numbers as doubles when they have a fraction or exponent.
std::optional<double> integral(const json& v) {
  if (!v.is_number_float()) return std::nullopt;
  double d = v.get<double>();
  // Up to 2^53 = 9007199254740992 a double holds every whole number exactly. 3.0 passes, while
  // 3.5, infinities and larger values do not.
  if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0) return std::nullopt;
  return d;
}

}  // namespace

std::string text(const json& args, const char* name) {
  const json& v = required(args, name);
  if (!v.is_string()) throw ArgError(name, "expected a text");
  return v.get<std::string>();
}

std::optional<std::string> optionalText(const json& args, const char* name) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw ArgError(name, "expected a text");
  return v->get<std::string>();
}

bool flag(const json& args, const char* name, bool fallback) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) return fallback;
  if (!v->is_boolean()) throw ArgError(name, "expected a boolean");
  return v->get<bool>();
}

// Accepts a whole number in any JSON form: 7, 7.0 and 1e3 (as 1000) pass, while -1 and 2.5 throw.
std::uint64_t unsignedInteger(const json& args, const char* name) {
  const json& v = required(args, name);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  if (auto d = integral(v); d && *d >= 0) return static_cast<std::uint64_t>(*d);
  throw ArgError(name, "expected an unsigned integer");
}

std::int64_t integer(const json& args, const char* name, std::int64_t fallback) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) return fallback;
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v->get<std::uint64_t>());
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (auto d = integral(*v)) return static_cast<std::int64_t>(*d);
  throw ArgError(name, "expected an integer");
}

// One item of another type rejects the whole list; a missing list is an empty one.
std::vector<std::string> textList(const json& args, const char* name) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) return {};
  if (!v->is_array()) throw ArgError(name, "expected a list of texts");
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) throw ArgError(name, "expected a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A missing argument becomes an empty object, so the result can be passed to the other readers
// without a check.
json object(const json& args, const char* name) {
  const json* v = lookup(args, name);
  if (!v || v->is_null()) return json::object();
  if (!v->is_object()) throw ArgError(name, "expected an object");
  return *v;
}

// Makes no type check, and a missing member and an explicit null both come back as JSON null.
json value(const json& args, const char* name) {
  const json* v = lookup(args, name);
  return v ? *v : json();
}

}  // namespace velmora::bridge::args
