/*
 * Builds an Options value from the command line, reading arguments from left to right.
 * Configuration and upstream files are applied at the place where they are named, so a later
 * source replaces an earlier one, while allowed origins add up. Helpers report through an error
 * text that is empty on success, and parseOptions() turns the first error into a result without
 * options. Rules that join two options are checked last, once all sources have been read.
 */
#include "options.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "numbers.h"
#include "origin.h"
#include "tile_proxy.h"

namespace velmora::server {
namespace {

// An empty file is not an error, so the caller has to look at error and not at the returned text.
// It must pass error in empty, because success does not clear it.
std::string readFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return {};
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::optional<int> parsePort(const std::string& text) { return parseDecimal<int>(text, 0, 65535); }

// Shared by the command line and the JSON file, so both accept 1-4096; the top value comes to
// 4294967296 bytes.
constexpr long long kMaxBodyMib = 4096;

// A JSON port member: an integer 0-65535 (not a fraction, a text or a boolean).
std::string readPort(const nlohmann::json& doc, const char* name, int& port) {
  // A missing member is no error and leaves the port as it was, whether default or set earlier.
  if (!doc.contains(name)) return {};
  const auto& value = doc.at(name);
  // The type test must come first: get() on a text throws, and readPort() is called outside the
  // try block of applyConfigJson(). 8080.0 is refused too, as it is parsed as a floating-point
  // number.
  if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 65535) {
    return std::string("'") + name + "' must be a port number 0-65535";
  }
  port = value.get<int>();
  return {};
}

// parseOrigin() serves only as a check here; the origin is stored as written, with its upper-case
// letters if it has some.
std::string addOrigin(const std::string& origin, Options& options) {
  if (!parseOrigin(origin)) return "allowed origin '" + origin + "' must be scheme://host[:port] without a path";
  options.extraOrigins.push_back(origin);
  return {};
}

// Used by both the NAME=TEMPLATE option and the JSON map, so the two follow the same rules. A name
// that is already present gets the new template.
std::string setUpstream(const std::string& name, const std::string& templ, Options& options) {
  if (!isValidUpstreamName(name)) return "upstream name '" + name + "' may use only letters, digits, '_' and '-'";
  if (!isValidUpstreamTemplate(templ)) {
    return "upstream '" + name + "' needs an http(s) template with {z}, {x} and {y}: " + templ;
  }
  options.upstreams[name] = templ;
  return {};
}

}  // namespace

std::string addUpstream(const std::string& arg, Options& options) {
  auto eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return "--upstream expects NAME=TEMPLATE, got '" + arg + "'";
  return setUpstream(arg.substr(0, eq), arg.substr(eq + 1), options);
}

std::string applyUpstreamsJson(const std::string& text, Options& options) {
  // With false as the last argument the parser does not throw on bad JSON but returns a discarded
  // value.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the upstream map must be a JSON object of name to template";
  // Entries are stored one by one, so those before a bad entry are already in options when the
  // error returns. parseOptions() then drops the whole value.
  for (auto& [name, value] : doc.items()) {
    if (!value.is_string()) return "upstream '" + name + "' is not a text template";
    if (auto error = setUpstream(name, value.get<std::string>(), options); !error.empty()) return error;
  }
  return {};
}

// Changes only the options whose members are present. As in the upstream map, members applied
// before an error stay applied.
std::string applyConfigJson(const std::string& text, Options& options) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the configuration file must hold a JSON object";
  if (auto error = readPort(doc, "web-port", options.webPort); !error.empty()) return error;
  if (auto error = readPort(doc, "live-port", options.livePort); !error.empty()) return error;
  // Catches the exception get() throws when a member has the wrong type, such as a number for
  // "bind".
  try {
    if (doc.contains("bind")) options.bindAddress = doc.at("bind").get<std::string>();
    if (doc.contains("catalog")) options.catalogFile = doc.at("catalog").get<std::string>();
    if (doc.contains("data-dir")) options.dataDir = doc.at("data-dir").get<std::string>();
    if (doc.contains("update-manifest")) options.updateManifest = doc.at("update-manifest").get<std::string>();
    if (doc.contains("tls-cert")) options.tlsCert = doc.at("tls-cert").get<std::string>();
    if (doc.contains("tls-key")) options.tlsKey = doc.at("tls-key").get<std::string>();
    if (doc.contains("max-body-mib")) {
      const auto& value = doc.at("max-body-mib");
      if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > kMaxBodyMib) {
        return "'max-body-mib' must be a whole number of MiB 1-" + std::to_string(kMaxBodyMib);
      }
      // Converted to size_t before multiplying, so the product is not computed in a narrower type:
      // 64 becomes 67108864 bytes.
      options.maxSyncBody = static_cast<std::size_t>(value.get<long long>()) * 1024 * 1024;
    }
    if (doc.contains("allow-origin")) {
      auto origins = doc.at("allow-origin");
      // A single origin is wrapped in an array, so one loop handles both forms.
      if (origins.is_string()) origins = nlohmann::json::array({origins});
      if (!origins.is_array()) return "'allow-origin' must be an origin or an array of origins";
      for (const auto& origin : origins) {
        if (auto error = addOrigin(origin.get<std::string>(), options); !error.empty()) return error;
      }
    }
    if (doc.contains("upstreams")) {
      // Written back to text because applyUpstreamsJson() takes a document as text; a member that
      // is not an object is refused there.
      if (auto error = applyUpstreamsJson(doc.at("upstreams").dump(), options); !error.empty()) return error;
    }
  } catch (const nlohmann::json::exception& e) {
    return std::string("configuration member of the wrong type: ") + e.what();
  }
  return {};
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  Options options;
  auto fail = [](std::string error) { return ParseResult{std::nullopt, std::move(error)}; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      // Parsing goes on after the help option, so a bad argument later in the line still gives an
      // error instead of the help.
      options.showHelp = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) return fail("unexpected argument '" + arg + "'");
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // Takes the value after '=' if there was one, even an empty one, and otherwise the next
    // argument. Moving i makes the loop skip that argument, which is taken as the value even if it
    // starts with "--".
    auto next = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Tested before a value is fetched, so an unknown option is reported as unknown and not as
    // lacking a value. A new option needs a name here and a branch below; without the branch it
    // would reach the last else and be read as an upstream file.
    if (name != "--web-port" && name != "--live-port" && name != "--bind" && name != "--catalog" &&
        name != "--data-dir" && name != "--upstream" && name != "--upstreams" && name != "--allow-origin" &&
        name != "--config" && name != "--update-manifest" && name != "--tls-cert" && name != "--tls-key" &&
        name != "--max-body-mib") {
      return fail("unknown option '" + name + "'");
    }
    if (!next()) return fail(name + " needs a value");
    if (name == "--web-port" || name == "--live-port") {
      auto port = parsePort(value);
      if (!port) return fail(name + " expects a port 0-65535, got '" + value + "'");
      (name == "--web-port" ? options.webPort : options.livePort) = *port;
    } else if (name == "--bind") {
      options.bindAddress = value;
    } else if (name == "--catalog") {
      options.catalogFile = value;
    } else if (name == "--data-dir") {
      options.dataDir = value;
    } else if (name == "--update-manifest") {
      options.updateManifest = value;
    } else if (name == "--tls-cert") {
      options.tlsCert = value;
    } else if (name == "--tls-key") {
      options.tlsKey = value;
    } else if (name == "--max-body-mib") {
      auto mib = parseDecimal<long long>(value, 1, kMaxBodyMib);
      if (!mib) return fail("--max-body-mib expects a whole number 1-" + std::to_string(kMaxBodyMib) + ", got '" + value + "'");
      options.maxSyncBody = static_cast<std::size_t>(*mib) * 1024 * 1024;
    } else if (name == "--allow-origin") {
      if (auto error = addOrigin(value, options); !error.empty()) return fail(error);
    } else if (name == "--upstream") {
      if (auto error = addUpstream(value, options); !error.empty()) return fail(error);
    } else {
      // Only --config and --upstreams get here; both take a file, and errors in its content are
      // prefixed with its path.
      std::string error;
      std::string text = readFile(value, error);
      if (!error.empty()) return fail(error);
      error = name == "--config" ? applyConfigJson(text, options) : applyUpstreamsJson(text, options);
      if (!error.empty()) return fail(value + ": " + error);
    }
  }
  // Two zeros are allowed, since each listener then picks its own free port. A request for help
  // skips this check.
  if (!options.showHelp && options.webPort != 0 && options.webPort == options.livePort) {
    return fail("the web and live ports must differ");
  }
  // Checked after the loop so that the certificate and the key may come from different sources,
  // such as one from the file and one from the command line.
  if (options.tlsCert.empty() != options.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
  return ParseResult{options, {}};
}

// The defaults in this text are written by hand and have to be kept in step with the initial
// values in Options.
std::string usageText() {
  return "usage: velmora-server [options]\n"
         "       velmora-server pending --data-dir DIR              devices waiting for approval\n"
         "       velmora-server approve EMAIL DEVICE --data-dir DIR  let that device fetch its sync key\n"
         "  --web-port N         port of the web API (catalogue, sync, updates); 0 picks a free one (default 8080)\n"
         "  --live-port N        port of the live API (tile proxy); 0 picks a free one (default 9222)\n"
         "  --bind ADDRESS       address to listen on (default 127.0.0.1)\n"
         "  --catalog FILE       layer catalogue served at /api/tiles-catalog.json\n"
         "  --upstream NAME=URL  tile proxy upstream for /tiles/NAME/{z}/{x}/{y} (repeatable)\n"
         "  --upstreams FILE     JSON object of upstream NAME to URL template\n"
         "  --data-dir DIR       directory of the sync database (created when missing); sync needs it\n"
         "  --update-manifest F  update manifest served at /api/updates/latest.json (else 204)\n"
         "  --max-body-mib N     largest sync push in MiB (default 64)\n"
         "  --tls-cert FILE      PEM certificate (chain); with --tls-key both listeners speak HTTPS\n"
         "  --tls-key FILE       PEM private key of the certificate\n"
         "  --allow-origin O     another browser origin allowed by CORS (repeatable)\n"
         "  --config FILE        JSON file with the same option names as members\n";
}

}  // namespace velmora::server
