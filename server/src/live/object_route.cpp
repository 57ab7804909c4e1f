/*
 * Puts the account check and the JSON object check in front of a handler, so that a route's own
 * code starts with both settled.
 */
#include "live/object_route.h"

#include <httplib.h>

#include "guarded_server.h"
#include "live/json_answer.h"

namespace velmora::server::live {

void acceptAccountObject(GuardedServer& server, const std::string& method, const std::string& pattern, std::size_t limit,
                         AccountCheck accounts, AccountObjectHandler handler) {
  server.acceptBody(method, pattern, limit,
                    [accounts = std::move(accounts), handler = std::move(handler)](
                        const httplib::Request& req, httplib::Response& res, const std::string& body) {
                      auto account = requestAccount(req, accounts);
                      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
                      auto parsed = parseObject(body);
                      if (!parsed) return refuse(res, 400, "the body must be a JSON object");
                      // The parsed body lives only until this call returns; a handler that needs
                      // it longer must copy it.
                      handler(*account, *parsed, res);
                    });
}

}  // namespace velmora::server::live
