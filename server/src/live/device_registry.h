// The devices that report to the live server, kept in memory: the latest report of each device,
// a bounded history of its positions, the account that owns it, and the monitoring statuses the
// account's installations send. The device list every client polls is serialised once per change
// (and at most once a second for the online flags), not once per request.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/live_identity.h"

namespace velmora::server::live {

struct RegistryLimits {
  std::size_t historyPoints = 600;        // positions kept per device
  std::size_t devicesPerAccount = 10'000;
  std::size_t devices = 100'000;          // over all accounts
  std::size_t installationsPerAccount = 64;  // installations that may send a status
  std::int64_t onlineMs = 30'000;         // a device reported within this time counts as online
  std::int64_t retentionMs = 24LL * 3600 * 1000;  // silent longer than this: forgotten
};

struct DeviceReport {
  std::string id;  // upper-cased by the reader
  std::string name;
  double lat = 0;
  double lon = 0;
  std::optional<double> speed;     // km/h
  std::optional<double> altitude;  // m
  std::optional<double> battery;   // percent
  std::optional<std::string> statusCode;
  std::int64_t timeMs = 0;  // when the device measured the position
};

struct HistoryPoint {
  double lat;
  double lon;
  std::int64_t timeMs;
};

enum class ReportResult { Stored, OwnedByOther, TooMany };

class DeviceRegistry {
 public:
  explicit DeviceRegistry(RegistryLimits limits = {}) : limits_(limits) {}

  ReportResult report(AccountId account, const DeviceReport& report, std::int64_t nowMs);
  /// The monitoring status of one installation of the account; a device of the account with the
  /// same id shows it from now on. False when the account has too many installations already.
  bool setStatus(AccountId account, const std::string& deviceId, const std::string& code, std::int64_t nowMs);

  /// {"ok":true,"devices":[…]}, shared by every request until the next change.
  std::shared_ptr<const std::string> deviceListJson(std::int64_t nowMs);
  /// The account's devices and installations: {deviceId, name, online, deviceType}.
  nlohmann::json myDevices(AccountId account, std::int64_t nowMs);
  /// The stored positions of one of the account's devices, oldest first; nothing when not its own.
  std::optional<std::vector<HistoryPoint>> history(AccountId account, const std::string& deviceId);
  /// Who a device or installation id belongs to (a reporting device first), with its name.
  struct Owner {
    AccountId account;
    std::string name;
  };
  std::optional<Owner> ownerOf(const std::string& deviceId);

 private:
  struct Device {
    AccountId account = 0;
    DeviceReport last;
    std::int64_t receivedMs = 0;
    std::deque<HistoryPoint> history;
  };
  struct Installation {
    std::string statusCode;
    std::int64_t seenMs = 0;
  };

  void forgetSilent(std::int64_t nowMs);

  RegistryLimits limits_;
  std::mutex mutex_;
  std::map<std::string, Device> devices_;
  std::map<AccountId, std::size_t> perAccount_;
  std::map<std::pair<AccountId, std::string>, Installation> installations_;
  std::map<AccountId, std::size_t> installationsPerAccount_;
  std::uint64_t generation_ = 1;
  std::uint64_t cachedGeneration_ = 0;
  std::int64_t cachedAtMs_ = 0;
  std::shared_ptr<const std::string> cached_;
};

/// Milliseconds since 1970 as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string isoTime(std::int64_t ms);
/// The reverse for that form (a zone offset or no fraction accepted too); nothing when it does not parse.
std::optional<std::int64_t> parseIsoTime(const std::string& text);

}  // namespace velmora::server::live
