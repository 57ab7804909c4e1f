// The one list of the operations a page may call: native commands under their bare names, service
// operations as "<group>.<operation>". The permission set is made from it; a test checks that the
// registered handlers and the page bridge script's wrappers name exactly these.
#pragma once

#include <span>
#include <string_view>

namespace velmora::bridge {

struct Operation {
  std::string_view name;
  // Whether window.__VELMORA__ has a wrapper for it; the others are reached through invoke().
  bool pageWrapper;
};

std::span<const Operation> operations();

}  // namespace velmora::bridge
