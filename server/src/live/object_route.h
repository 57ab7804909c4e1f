// The prologue of every live route that takes a JSON body: the account behind the identity headers
// (401 without one, before the body is looked at) and the body as a JSON object (400 otherwise).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "live/live_identity.h"

namespace httplib {
struct Response;
}

namespace velmora::server {
class GuardedServer;
}

namespace velmora::server::live {

using AccountObjectHandler = std::function<void(AccountId account, const nlohmann::json& body, httplib::Response& res)>;

/// Registers the route; `handler` runs only for a known account with an object body.
void acceptAccountObject(GuardedServer& server, const std::string& method, const std::string& pattern, std::size_t limit,
                         AccountCheck accounts, AccountObjectHandler handler);

}  // namespace velmora::server::live
