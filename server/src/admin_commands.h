// Operator commands run on the server's machine against its data folder (also while it serves):
//   velmora-server pending --data-dir DIR
//   velmora-server approve EMAIL DEVICE --data-dir DIR
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::server {

/// Runs `args` (without argv[0]) when they start with an operator command and returns its exit
/// status; nothing when they are the server's own options.
std::optional<int> runAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora::server
