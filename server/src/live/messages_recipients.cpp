/*
 * Finds the group a sender may address among the groups documents of several accounts, then turns
 * its member ids into recipients through the device registry.
 */
#include "live/messages_recipients.h"


namespace velmora::server::live {

std::optional<GroupTarget> resolveGroup(FavoritesStore& favorites, DeviceRegistry& devices, AccountId sender,
                                        const std::string& senderDevice, const std::string& groupId) {
  std::optional<std::pair<AccountId, nlohmann::json>> chosen;
  for (auto& [account, group] : favorites.groupsWithId(groupId)) {
    bool member = false;
    for (const auto& m : group.value("members", nlohmann::json::array())) {
      if (m.is_string() && m.get<std::string>() == senderDevice) member = true;
    }
    // The sender's own group ends the search, even after a match in another account: emplace
    // replaces the earlier choice.
    if (account == sender) {
      chosen.emplace(account, group);
      break;
    }
    // Among other accounts' groups, the first one listing the device wins.
    if (member && !chosen) chosen.emplace(account, group);
  }
  if (!chosen) return std::nullopt;
  GroupTarget target{chosen->first, groupId, chosen->second.value("name", std::string()), {}};
  for (const auto& m : chosen->second.value("members", nlohmann::json::array())) {
    if (!m.is_string() || m.get<std::string>() == senderDevice) continue;
    if (auto owner = devices.ownerOf(m.get<std::string>())) target.members.push_back({owner->account, m.get<std::string>()});
  }
  return target;
}

}  // namespace velmora::server::live
