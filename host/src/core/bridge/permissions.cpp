/*
 * Decides whether a call may run by comparing its window and origin with one stored pair, then
 * looking its name up in a set. Both strings must match exactly, so an empty origin fails against
 * the app origin.
 */
#include "core/bridge/permissions.h"

#include "build_config.h"
#include "core/bridge/operations.h"

namespace velmora::bridge {

Permissions::Permissions(std::string window, std::string origin, std::set<std::string, std::less<>> operations)
    : window_(std::move(window)), origin_(std::move(origin)), operations_(std::move(operations)) {}

std::string Permissions::appOrigin() { return std::string(build::kScheme) + "://localhost"; }

const Permissions& Permissions::compiledIn() {
  // Built on first use, once even if several threads arrive together, and shared by reference
  // afterwards.
  static const Permissions main = [] {
    std::set<std::string, std::less<>> names;
    for (const Operation& operation : bridge::operations()) names.emplace(operation.name);
    return Permissions("main", appOrigin(), std::move(names));
  }();
  return main;
}

bool Permissions::grantsContext(const CallContext& ctx) const {
  return ctx.window == window_ && ctx.origin == origin_;
}

bool Permissions::allows(const CallContext& ctx, std::string_view operation) const {
  return grantsContext(ctx) && operations_.find(operation) != operations_.end();
}

}  // namespace velmora::bridge
