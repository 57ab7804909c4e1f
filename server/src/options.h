// Command-line and configuration-file options of velmora-server.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server_limits.h"

namespace velmora::server {

struct Options {
  std::string bindAddress = "127.0.0.1";
  int webPort = 8080;   // the maker's web server: catalogue, sync, update manifest
  int livePort = 9222;  // the live server: tile proxy (later /api/live2)
  std::string catalogFile;
  /// Holds the sync database; without it the sync routes are not served.
  std::string dataDir;
  std::string updateManifest;
  /// PEM files; both set: both listeners speak TLS only.
  std::string tlsCert;
  std::string tlsKey;
  /// Largest sync push body.
  std::size_t maxSyncBody = kDefaultSyncPushBodyLimit;
  /// Tile proxy upstreams: name below /tiles/ → upstream template with {z}, {x}, {y}.
  std::map<std::string, std::string> upstreams;
  /// Origins allowed besides the app origin and loopback http origins.
  std::vector<std::string> extraOrigins;
  /// Fixed by the program (tests set their own); not read from the command line.
  ServerLimits limits;
  bool showHelp = false;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

/// Parses argv (without argv[0]). `--config FILE` reads a JSON file whose members have the long
/// option names; later command-line options override it.
ParseResult parseOptions(const std::vector<std::string>& args);

/// Applies a JSON configuration document; returns an error text, or empty on success.
std::string applyConfigJson(const std::string& text, Options& options);

/// Reads an upstream map file: a JSON object of name → template.
std::string applyUpstreamsJson(const std::string& text, Options& options);

/// Checks a "name=template" upstream argument and stores it; returns an error text or empty.
std::string addUpstream(const std::string& arg, Options& options);

std::string usageText();

}  // namespace velmora::server
