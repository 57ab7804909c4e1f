/*
 * Reports and status changes write into maps guarded by one mutex, and the query methods read the
 * same maps, so the public methods take the lock and the private sweep relies on it being held. A
 * new device passes a sweep of silent ones and two limits before it gets an entry. Changes to the
 * devices raise a generation counter, which the list method compares with the one it last
 * serialised to decide whether its cached text still serves. The two time functions use none of
 * this state.
 */
#include "live/device_registry.h"

#include <cstdio>
#include <ctime>

namespace velmora::server::live {

namespace {
constexpr std::int64_t kListRefreshMs = 500;
}  // namespace

std::string isoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  // The division above drops the milliseconds and the remainder puts them back: 1500 gives
  // 1970-01-01T00:00:01.500Z.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::optional<std::int64_t> parseIsoTime(const std::string& text) {
  int year, month, day, hour, minute, second, used = 0;
  // %n stores how many characters were read and does not count towards the six results. Requiring
  // 19 enforces the full width: 2024-1-05T10:00:00 also yields six numbers but stops at 18 and is
  // refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
      used != 19) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t at = 19;
  int millis = 0;
  if (at < text.size() && text[at] == '.') {
    int digits = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      // Digits after the third are read but dropped, and the loop below pads shorter fractions: .5
      // becomes 500, .123456 becomes 123.
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    for (int d = digits; d < 3; ++d) millis *= 10;
  }
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
    int h = 0, m = 0;
    if (std::sscanf(text.c_str() + at + 1, "%2d:%2d", &h, &m) != 2 || h > 23 || m > 59) return std::nullopt;
    // The offset is subtracted at the end because a zone east of UTC is ahead of it: 12:00+02:00
    // gives 120 minutes and so 10:00 UTC.
    offsetMinutes = (text[at] == '+' ? 1 : -1) * (h * 60 + m);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply the server's own zone. A second of 60
  // is carried into the next minute.
  std::int64_t seconds = timegm(&tm);
  return (seconds - offsetMinutes * 60LL) * 1000 + millis;
}

ReportResult DeviceRegistry::report(AccountId account, const DeviceReport& report, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(report.id);
  // Ids are shared by all accounts: the first account to report one owns it until the device is
  // forgotten.
  if (it != devices_.end() && it->second.account != account) return ReportResult::OwnedByOther;
  if (it == devices_.end()) {
    // Sweeping before the limits are tested lets silent devices give up their places. Known
    // devices skip both, so a full registry still takes their reports.
    forgetSilent(nowMs);
    if (devices_.size() >= limits_.devices || perAccount_[account] >= limits_.devicesPerAccount) {
      return ReportResult::TooMany;
    }
    it = devices_.emplace(report.id, Device{}).first;
    it->second.account = account;
    ++perAccount_[account];
  }
  Device& device = it->second;
  // Saved here because the next assignment overwrites the whole report, status included.
  std::optional<std::string> keptStatus = device.last.statusCode;
  device.last = report;
  if (!report.statusCode) {
    // A report without a status keeps the one set before (by the device or an installation).
    auto installation = installations_.find({account, report.id});
    device.last.statusCode = installation != installations_.end() ? installation->second.statusCode : keptStatus;
  }
  device.receivedMs = nowMs;
  device.history.push_back({report.lat, report.lon, report.timeMs});
  while (device.history.size() > limits_.historyPoints) device.history.pop_front();
  ++generation_;
  return ReportResult::Stored;
}

bool DeviceRegistry::setStatus(AccountId account, const std::string& deviceId, const std::string& code,
                               std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(account, deviceId);
  auto held = installations_.find(key);
  if (held == installations_.end()) {
    // The limit applies only to a new pair of account and id; a known installation can still
    // change its status.
    if (installationsPerAccount_[account] >= limits_.installationsPerAccount) return false;
    ++installationsPerAccount_[account];
    held = installations_.emplace(key, Installation{}).first;
  }
  // Kept even when no such device has reported yet: report() looks here when a report brings no
  // status.
  held->second = {code, nowMs};
  auto it = devices_.find(deviceId);
  // Another account may use the same id for an installation, and its status must not show on this
  // device.
  if (it != devices_.end() && it->second.account == account) {
    it->second.last.statusCode = code;
    ++generation_;
  }
  return true;
}

// Call with mutex_ held. Silence is measured from the time of receipt, not from the time the
// device states. The account's count is lowered before the erase, while the entry can still be
// read.
void DeviceRegistry::forgetSilent(std::int64_t nowMs) {
  for (auto it = devices_.begin(); it != devices_.end();) {
    if (nowMs - it->second.receivedMs > limits_.retentionMs) {
      --perAccount_[it->second.account];
      it = devices_.erase(it);
      ++generation_;
    } else {
      ++it;
    }
  }
}

namespace {

void putOptional(nlohmann::json& out, const char* name, const std::optional<double>& value) {
  if (value) out[name] = *value;
}

}  // namespace

std::shared_ptr<const std::string> DeviceRegistry::deviceListJson(std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  // Devices report all the time, so a list changes with nearly every request: it is rebuilt at
  // most every 500 ms (and every second for the online flags when nothing reported).
  std::int64_t age = nowMs - cachedAtMs_;
  // A negative age means the clock went back, so the list is rebuilt. At an age of 700 ms the text
  // is reused only if the generation is unchanged.
  if (cached_ && age >= 0 && (age < kListRefreshMs || (cachedGeneration_ == generation_ && age < 1000))) return cached_;
  // This can raise generation_, so it has to run before the value is recorded with the new text.
  forgetSilent(nowMs);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, device] : devices_) {
    const DeviceReport& r = device.last;
    nlohmann::json item = {
        {"uniqueId", id},
        {"deviceId", id},
        {"name", r.name},
        {"lat", r.lat},
        {"lon", r.lon},
        {"lastUpdate", isoTime(r.timeMs)},
        {"status", nowMs - device.receivedMs <= limits_.onlineMs ? "online" : "offline"},
        {"monitorStatusCode", r.statusCode.value_or("none")},
    };
    putOptional(item, "speed", r.speed);
    putOptional(item, "altitude", r.altitude);
    putOptional(item, "battery", r.battery);
    list.push_back(std::move(item));
  }
  nlohmann::json body = {{"ok", true}, {"devices", std::move(list)}};
  // Without the replace handler, dump throws on a name that is not valid UTF-8. A fresh string is
  // allocated each time, so requests still holding the previous one keep it intact.
  cached_ = std::make_shared<const std::string>(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  cachedGeneration_ = generation_;
  cachedAtMs_ = nowMs;
  return cached_;
}

nlohmann::json DeviceRegistry::myDevices(AccountId account, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, device] : devices_) {
    if (device.account != account) continue;
    list.push_back({{"deviceId", id},
                    {"name", device.last.name},
                    {"online", nowMs - device.receivedMs <= limits_.onlineMs},
                    {"deviceType", "phone"}});
  }
  for (const auto& [key, installation] : installations_) {
    // Ids with a reporting device are skipped, so one that also sends statuses is not listed
    // twice.
    if (key.first != account || devices_.count(key.second)) continue;
    list.push_back({{"deviceId", key.second},
                    {"name", key.second},
                    {"online", nowMs - installation.seenMs <= limits_.onlineMs},
                    {"deviceType", "desktop"}});
  }
  return list;
}

std::optional<std::vector<HistoryPoint>> DeviceRegistry::history(AccountId account, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(deviceId);
  // An unknown id and another account's id give the same answer, so the caller cannot tell them
  // apart.
  if (it == devices_.end() || it->second.account != account) return std::nullopt;
  return std::vector<HistoryPoint>(it->second.history.begin(), it->second.history.end());
}

std::optional<DeviceRegistry::Owner> DeviceRegistry::ownerOf(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  if (auto it = devices_.find(deviceId); it != devices_.end()) return Owner{it->second.account, it->second.last.name};
  // The map is ordered by account first, so finding an id alone takes a walk; if several accounts
  // use it, the lowest account wins. Installations have no name to return.
  for (const auto& [key, installation] : installations_) {
    if (key.second == deviceId) return Owner{key.first, {}};
  }
  return std::nullopt;
}

}  // namespace velmora::server::live
