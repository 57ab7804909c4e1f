/*
 * Turns the two identity headers of a request into an account; the supplied check is not called
 * when a header is absent or empty.
 */
#include "live/live_identity.h"

#include <httplib.h>

namespace velmora::server::live {

std::optional<AccountId> requestAccount(const httplib::Request& req, const AccountCheck& check) {
  std::string email = req.get_header_value("X-Sync-Email");
  std::string key = req.get_header_value("X-Sync-Key");
  if (email.empty() || key.empty() || !check) return std::nullopt;
  return check(email, key);
}

}  // namespace velmora::server::live
