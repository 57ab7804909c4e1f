// The query parameters of an app-scheme address, each value decoded once.
#pragma once

#include <map>
#include <string>

namespace velmora::assets {

// The query is split while still encoded, so an escaped "&" or "=" inside a value (a tile address with
// its own query, a folder named "a&b") stays inside that value. Empty for an address without a query.
std::map<std::string, std::string> queryParams(const char* address);

}  // namespace velmora::assets
