// Who a group or direct message (or share) reaches. A group belongs to the account whose groups
// document holds it; its messages reach that account as a whole and every member device whose
// owner the live server knows. Members that never reported are skipped, not queued.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "live/device_registry.h"
#include "live/favorites_store.h"

namespace velmora::server::live {

struct Recipient {
  AccountId account = 0;
  std::string device;  // empty: the account as a whole (its desktops)
};

struct GroupTarget {
  AccountId owner = 0;
  std::string groupId;
  std::string groupName;
  std::vector<Recipient> members;  // the member devices reached, the sender left out
};

/// The sender's own group of that id, else one of another account that lists the sending device
/// among its members; nothing when neither exists (a device cannot write to a group it is not in).
std::optional<GroupTarget> resolveGroup(FavoritesStore& favorites, DeviceRegistry& devices, AccountId sender,
                                        const std::string& senderDevice, const std::string& groupId);

}  // namespace velmora::server::live
