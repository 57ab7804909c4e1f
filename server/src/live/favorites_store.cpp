/*
 * Checks a groups document, rebuilds it from the fields it knows, and keeps one per account in an
 * SQLite table or a map. A save normalises first, then takes the lock, compares the sent version
 * with the held one and writes the document with the version raised by one. The private read and
 * write helpers hide which of the two places is in use and leave locking to their callers. The
 * search by group id runs over the documents of all accounts.
 */
#include "live/favorites_store.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "log.h"

namespace velmora::server::live {

namespace {

constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxColorBytes = 32;

// The type test must come first, since get_ref throws on a value that is not a string. Sizes are
// bytes, so a name in a non-Latin script reaches the limit with fewer characters.
bool shortText(const nlohmann::json& value, std::size_t max, bool allowEmpty = false) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= max &&
         (allowEmpty || !value.get_ref<const std::string&>().empty());
}

std::string trimUpper(std::string text) {
  // The character functions are undefined for negative values, which a plain char can hold for
  // non-ASCII bytes, hence the unsigned type.
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

nlohmann::json emptyFavorites() {
  return {{"schemaVersion", 1},        {"version", 0},       {"activeGroupId", "all"},
          {"updatedAt", nullptr},       {"updatedByDeviceId", nullptr}, {"groups", nlohmann::json::array()}};
}

// An empty result means success. On an error `out` may be untouched or half filled, so use it only
// after success. Fields not copied here are dropped, among them the document's own updatedAt,
// which save() sets.
std::string normaliseFavorites(const nlohmann::json& document, const FavoritesLimits& limits, nlohmann::json& out) {
  if (!document.is_object()) return "the favourites document must be a JSON object";
  auto version = document.find("version");
  // A number written with a fraction, even 1.0, is parsed as floating point and refused.
  if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() < 0) {
    return "version must be a whole number";
  }
  out = emptyFavorites();
  out["version"] = version->get<std::int64_t>();
  if (auto active = document.find("activeGroupId"); active != document.end() && !active->is_null()) {
    if (!shortText(*active, kMaxIdBytes)) return "activeGroupId must be a short text";
    out["activeGroupId"] = *active;
  }
  if (auto by = document.find("updatedByDeviceId"); by != document.end() && !by->is_null()) {
    if (!shortText(*by, kMaxIdBytes)) return "updatedByDeviceId must be a short text";
    out["updatedByDeviceId"] = *by;
  }
  auto groups = document.find("groups");
  // A missing or null list is accepted and leaves the document with no groups.
  if (groups == document.end() || groups->is_null()) return {};
  if (!groups->is_array()) return "groups must be a list";
  if (groups->size() > static_cast<std::size_t>(limits.maxGroups)) {
    return "at most " + std::to_string(limits.maxGroups) + " groups";
  }
  std::set<std::string> ids;
  for (const auto& group : *groups) {
    if (!group.is_object()) return "every group must be an object";
    auto id = group.value("id", nlohmann::json());
    if (!shortText(id, kMaxIdBytes)) return "every group needs an id";
    const auto& idText = id.get_ref<const std::string&>();
    // "all" is already the active group id of an empty document, so a group of that name could not
    // be told from it.
    if (idText == "all" || idText == "self") return "the group id " + idText + " is reserved";
    if (!ids.insert(idText).second) return "the group id " + idText + " is used twice";
    auto name = group.value("name", nlohmann::json(""));
    if (!shortText(name, kMaxNameBytes, true)) return "a group name must be a text of at most 200 bytes";
    auto color = group.value("color", nlohmann::json("#FF6B00"));
    if (!shortText(color, kMaxColorBytes, true)) return "a group colour must be a short text";
    auto members = group.value("members", nlohmann::json::array());
    if (!members.is_array()) return "members must be a list";
    nlohmann::json kept = nlohmann::json::array();
    std::set<std::string> seen;
    for (const auto& member : members) {
      if (!shortText(member, kMaxIdBytes)) return "every member must be a device id";
      std::string upper = trimUpper(member.get<std::string>());
      // Comparing after normalisation makes " ab1 " and "AB1" one member. Entries of white space
      // alone are dropped without an error.
      if (!upper.empty() && seen.insert(upper).second) kept.push_back(upper);
    }
    // Counted after duplicates fall away: with a limit of 25, a list of 26 that repeats one id
    // passes.
    if (kept.size() > static_cast<std::size_t>(limits.maxMembersPerGroup)) {
      return "at most " + std::to_string(limits.maxMembersPerGroup) + " members per group";
    }
    nlohmann::json stored = {{"id", id}, {"name", name}, {"color", color}, {"members", kept}};
    auto updated = group.value("updatedAt", nlohmann::json());
    // A missing or unusable time becomes null instead of refusing the whole document.
    stored["updatedAt"] = shortText(updated, 64) ? updated : nlohmann::json(nullptr);
    out["groups"].push_back(std::move(stored));
  }
  return {};
}

FavoritesStore::FavoritesStore(const std::string& databasePath, FavoritesLimits limits) : limits_(limits) {
  // db_ then stays null, which is what the other methods test to choose memory_.
  if (databasePath.empty()) return;
  db_ = std::make_unique<Database>(databasePath);
  // In WAL mode readers of the shared file are not blocked by a writer. With synchronous NORMAL, a
  // power cut can lose the latest commits but does not corrupt the file.
  db_->exec("PRAGMA journal_mode = WAL");
  db_->exec("PRAGMA synchronous = NORMAL");
  db_->exec(
      "CREATE TABLE IF NOT EXISTS live_favorites (account_id INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
      "document TEXT NOT NULL)");
}

nlohmann::json FavoritesStore::held(AccountId account) {
  if (!db_) {
    auto it = memory_.find(account);
    return it != memory_.end() ? it->second : emptyFavorites();
  }
  Statement s(db_->handle(), "SELECT document FROM live_favorites WHERE account_id = ?");
  s.bind(1, static_cast<std::int64_t>(account));
  if (!s.step()) return emptyFavorites();
  // With exceptions off, text that does not parse yields a discarded value, which fails the object
  // test below.
  auto parsed = nlohmann::json::parse(s.text(0), nullptr, false);
  // save() reads the version as an integer without checking, so a document lacking one must not
  // leave here.
  if (parsed.is_object() && parsed.value("version", nlohmann::json()).is_number_integer()) return parsed;
  logLine("warning: unreadable groups document of account " + std::to_string(account) + " ignored");
  // The account is now treated as being at version 0, so a save naming version 0 replaces the
  // unreadable row.
  return emptyFavorites();
}

// `document` must hold an integer version, which is also written to its own column. An existing
// row for the account is replaced.
void FavoritesStore::store(AccountId account, const nlohmann::json& document) {
  if (!db_) {
    memory_[account] = document;
    return;
  }
  std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Statement s(db_->handle(),
              "INSERT INTO live_favorites (account_id, version, document) VALUES (?, ?, ?) "
              "ON CONFLICT(account_id) DO UPDATE SET version = excluded.version, document = excluded.document");
  s.bind(1, static_cast<std::int64_t>(account)).bind(2, document["version"].get<std::int64_t>()).bind(3, text);
  s.run();
}

nlohmann::json FavoritesStore::load(AccountId account) {
  std::lock_guard lock(mutex_);
  return held(account);
}

SaveOutcome FavoritesStore::save(AccountId account, const nlohmann::json& document, const std::string& nowIso) {
  nlohmann::json stored;
  if (auto error = normaliseFavorites(document, limits_, stored); !error.empty()) {
    return {SaveOutcome::Kind::Invalid, 0, {}, error};
  }
  std::lock_guard lock(mutex_);
  try {
    std::optional<Transaction> transaction;
    // Opened before the version is read, so that the comparison and the write belong to one
    // transaction on a file others also use. It stays empty in memory mode.
    if (db_) transaction.emplace(*db_, true);
    std::int64_t currentVersion = held(account)["version"].get<std::int64_t>();
    std::int64_t sentVersion = stored["version"].get<std::int64_t>();
    // If version 4 is held, a save naming 4 is stored as 5; a second one still naming 4 is then
    // refused and told 5.
    if (sentVersion != currentVersion) {
      return {SaveOutcome::Kind::Conflict, currentVersion, {},
              "the groups changed since version " + std::to_string(sentVersion)};
    }
    stored["version"] = currentVersion + 1;
    stored["updatedAt"] = nowIso;
    store(account, stored);
    if (transaction) transaction->commit();
    return {SaveOutcome::Kind::Saved, currentVersion + 1, nowIso, {}};
  } catch (const SqliteError& e) {
    logLine(std::string("warning: groups save failed: ") + e.what());
    return {SaveOutcome::Kind::Failed, 0, {}, "the groups could not be stored"};
  }
}

std::vector<std::pair<AccountId, nlohmann::json>> FavoritesStore::groupsWithId(const std::string& groupId) {
  std::vector<std::pair<AccountId, nlohmann::json>> found;
  auto collect = [&](AccountId account, const nlohmann::json& document) {
    for (const auto& group : document.value("groups", nlohmann::json::array())) {
      if (group.value("id", std::string()) == groupId) found.emplace_back(account, group);
    }
  };
  std::lock_guard lock(mutex_);
  if (!db_) {
    for (const auto& [account, document] : memory_) collect(account, document);
    return found;
  }
  // A coarse filter that spares parsing most documents: it also matches a group name or member
  // with the same text, so collect() compares the real ids.
  Statement s(db_->handle(), "SELECT account_id, document FROM live_favorites WHERE instr(document, ?) > 0");
  // Dumping the id adds the quotes and escapes it has in the stored text, so "ab" does not match
  // inside "abc".
  std::string quoted = nlohmann::json(groupId).dump();
  s.bind(1, quoted);
  while (s.step()) {
    auto parsed = nlohmann::json::parse(s.text(1), nullptr, false);
    // A row that does not parse is passed over, and the search goes on.
    if (parsed.is_object()) collect(s.integer(0), parsed);
  }
  return found;
}

}  // namespace velmora::server::live
