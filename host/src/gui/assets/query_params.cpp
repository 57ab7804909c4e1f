/*
 * Parses the address with GLib and copies the decoded parameters into a map; an address or a query
 * that GLib cannot parse gives the same empty map as one without a query.
 */
#include "gui/assets/query_params.h"

#include <glib.h>

namespace velmora::assets {

std::map<std::string, std::string> queryParams(const char* address) {
  std::map<std::string, std::string> out;
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_ENCODED_QUERY, nullptr);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  if (GHashTable* params = query ? g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr) : nullptr) {
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, params);
    while (g_hash_table_iter_next(&it, &key, &value)) out.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
    // The map holds copies, so the table can go.
    g_hash_table_unref(params);
  }
  if (uri) g_uri_unref(uri);
  return out;
}

}  // namespace velmora::assets
