/*
 * Runs operator commands against the sync database and turns their outcome into text and an exit
 * status. runAdminCommand recognises the command by its first word, has parse split the rest into
 * plain words and a data folder, and checks both before it opens a SyncStore for approve or
 * listPending. Results go to `out` and complaints to `err`. Status 0 means done, 2 means unusable
 * arguments and 1 means another failure.
 */
#include "admin_commands.h"

#include <filesystem>

#include "account_rules.h"
#include "sync_store.h"

namespace velmora::server {
namespace {

struct Parsed {
  std::vector<std::string> words;
  std::string dataDir;
  std::string error;
};

// Starts at 1 because args[0] is the command itself. Options may stand before, between or after
// the words, and a repeated --data-dir overrides the earlier one.
Parsed parse(const std::vector<std::string>& args) {
  Parsed parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--data-dir") {
      // The comma expression sets the error and then yields `parsed` as the value to return.
      if (i + 1 >= args.size()) return parsed.error = "--data-dir needs a value", parsed;
      parsed.dataDir = args[++i];
    } else if (arg.rfind("--data-dir=", 0) == 0) {
      // 11 is the length of "--data-dir=".
      parsed.dataDir = arg.substr(11);
    } else if (arg.rfind("--", 0) == 0) {
      return parsed.error = "unknown option '" + arg + "'", parsed;
    } else {
      parsed.words.push_back(arg);
    }
  }
  // This also catches an empty value, as in "--data-dir=".
  if (parsed.dataDir.empty()) parsed.error = "--data-dir DIR is required";
  return parsed;
}

int listPending(SyncStore& store, std::ostream& out) {
  auto pending = store.pendingDevices();
  if (pending.empty()) {
    out << "no devices wait for approval\n";
    return 0;
  }
  out << "EMAIL\tDEVICE\tTYPE\tREQUESTED\n";
  for (const auto& p : pending) {
    out << p.email << '\t' << p.deviceId << '\t' << p.deviceType << '\t' << p.requestedAt
        << (p.bound ? "\t(holds a key, asked again)" : "") << '\n';
  }
  return 0;
}

int approve(SyncStore& store, const std::string& emailText, const std::string& deviceId, std::ostream& out,
            std::ostream& err) {
  auto email = normalizeEmail(emailText);
  if (!email) {
    err << "velmora-server: '" << emailText << "' is not an e-mail address\n";
    return 2;
  }
  switch (store.approve(*email, deviceId)) {
    case ApproveOutcome::Approved:
      out << "approved " << deviceId << " for " << *email << ": its next register receives its sync key\n";
      return 0;
    // Reported as success, so repeating the command is not an error.
    case ApproveOutcome::AlreadyApproved:
      out << deviceId << " of " << *email << " is already approved; its next register receives its sync key\n";
      return 0;
    case ApproveOutcome::NotPending:
      err << "velmora-server: no pending request of device " << deviceId << " for " << *email
          << " (see velmora-server pending)\n";
      return 1;
    case ApproveOutcome::UnknownAccount:
      err << "velmora-server: no account for " << *email << "\n";
      return 1;
  }
  // Reached only if the outcome is none of the listed values.
  return 1;
}

}  // namespace

std::optional<int> runAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The empty check comes first because args[0] may not be read without it.
  if (args.empty() || (args[0] != "approve" && args[0] != "pending")) return std::nullopt;
  const std::string& command = args[0];
  Parsed parsed = parse(args);
  std::size_t wanted = command == "approve" ? 2 : 0;
  // An error found by parse is kept, as it is more precise than the usage text.
  if (parsed.error.empty() && parsed.words.size() != wanted) {
    parsed.error = command == "approve" ? "usage: velmora-server approve EMAIL DEVICE --data-dir DIR"
                                        : "usage: velmora-server pending --data-dir DIR";
  }
  if (!parsed.error.empty()) {
    err << "velmora-server " << command << ": " << parsed.error << "\n";
    return 2;
  }
  // An operator's typo must not leave an empty database in a new folder.
  if (!std::filesystem::exists(std::filesystem::path(parsed.dataDir) / kSyncDatabaseFile)) {
    err << "velmora-server " << command << ": no sync database in " << parsed.dataDir << "\n";
    return 1;
  }
  // Opening the store or running the command may throw; the exception becomes a message and status
  // 1.
  try {
    SyncStore store(parsed.dataDir);
    return command == "approve" ? approve(store, parsed.words[0], parsed.words[1], out, err) : listPending(store, out);
  } catch (const std::exception& e) {
    err << "velmora-server " << command << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace velmora::server
