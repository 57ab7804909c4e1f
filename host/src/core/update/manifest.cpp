/*
 * Turns the manifest text into a Manifest or a single error text, without throwing on malformed
 * JSON. The version is checked first, then the package entry is chosen, then its url and signature
 * are required, and the first failure ends the read. The signature only has to be a non-empty
 * string here; its content is not examined.
 */
#include "core/update/manifest.h"

namespace velmora::update {
namespace {

ManifestRead fail(std::string text) { return {std::nullopt, std::move(text)}; }

}  // namespace

ManifestRead readManifest(std::string_view body, const std::string& platform, const std::string& kind) {
  using json = nlohmann::json;
  // The false turns parse exceptions off; bad input gives a discarded value, which the next check
  // catches.
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("The update manifest is not a JSON object");
  if (!doc.contains("version") || !doc["version"].is_string()) return fail("The update manifest has no version");
  auto version = parseVersion(doc["version"].get<std::string>());
  if (!version) return fail("The update manifest's version \"" + doc["version"].get<std::string>() + "\" is not a version");

  Manifest m;
  m.version = *version;
  m.notes = doc.contains("notes") && doc["notes"].is_string() ? doc["notes"] : json(nullptr);
  m.pubDate = doc.contains("pub_date") && doc["pub_date"].is_string() ? doc["pub_date"] : json(nullptr);

  const json* entry = nullptr;
  if (doc.contains("platforms")) {
    const json& platforms = doc["platforms"];
    if (!platforms.is_object()) return fail("The update manifest's platforms are not an object");
    // Platform "linux-x86_64" with kind "deb" tries "linux-x86_64-deb" first, then "linux-x86_64".
    // An empty kind makes both keys the same.
    std::string preferred = kind.empty() ? platform : platform + "-" + kind;
    for (const std::string& key : {preferred, platform})
      if (platforms.contains(key)) {
        entry = &platforms[key];
        m.platformKey = key;
        break;
      }
    if (!entry) return fail("The update manifest has no package for " + preferred);
  } else if (doc.contains("url") || doc.contains("signature")) {
    // Reached only without a "platforms" member, so a top-level url is no fallback for a missing
    // platform key. platformKey stays empty.
    entry = &doc;
  } else {
    return fail("The update manifest names no package");
  }
  const std::string where = m.platformKey.empty() ? std::string("the manifest") : m.platformKey;
  if (!entry->is_object() || !entry->contains("url") || !(*entry)["url"].is_string() ||
      (*entry)["url"].get<std::string>().empty())
    return fail("The update package for " + where + " has no url");
  if (!entry->contains("signature") || !(*entry)["signature"].is_string() ||
      (*entry)["signature"].get<std::string>().empty())
    return fail("The update package for " + where + " is not signed");
  m.url = (*entry)["url"].get<std::string>();
  m.signature = (*entry)["signature"].get<std::string>();
  return {m, {}};
}

}  // namespace velmora::update
