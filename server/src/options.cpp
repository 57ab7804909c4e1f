#include "options.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tile_proxy.h"

namespace velmora::server {
namespace {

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

std::optional<int> parsePort(const std::string& text) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) return std::nullopt;
  return value;
}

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
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the upstream map must be a JSON object of name to template";
  for (auto& [name, value] : doc.items()) {
    if (!value.is_string()) return "upstream '" + name + "' is not a text template";
    if (auto error = setUpstream(name, value.get<std::string>(), options); !error.empty()) return error;
  }
  return {};
}

std::string applyConfigJson(const std::string& text, Options& options) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the configuration file must hold a JSON object";
  try {
    if (doc.contains("bind")) options.bindAddress = doc.at("bind").get<std::string>();
    if (doc.contains("web-port")) options.webPort = doc.at("web-port").get<int>();
    if (doc.contains("live-port")) options.livePort = doc.at("live-port").get<int>();
    if (doc.contains("catalog")) options.catalogFile = doc.at("catalog").get<std::string>();
    if (doc.contains("data-dir")) options.dataDir = doc.at("data-dir").get<std::string>();
    if (doc.contains("allow-origin")) {
      for (auto& origin : doc.at("allow-origin")) options.extraOrigins.push_back(origin.get<std::string>());
    }
    if (doc.contains("upstreams")) {
      if (auto error = applyUpstreamsJson(doc.at("upstreams").dump(), options); !error.empty()) return error;
    }
  } catch (const nlohmann::json::exception& e) {
    return std::string("configuration member of the wrong type: ") + e.what();
  }
  if (options.webPort < 0 || options.webPort > 65535 || options.livePort < 0 || options.livePort > 65535) {
    return "ports must be between 0 and 65535";
  }
  return {};
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  Options options;
  auto fail = [](std::string error) { return ParseResult{std::nullopt, std::move(error)}; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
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
    auto next = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (name != "--web-port" && name != "--live-port" && name != "--bind" && name != "--catalog" &&
        name != "--data-dir" && name != "--upstream" && name != "--upstreams" && name != "--allow-origin" &&
        name != "--config") {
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
    } else if (name == "--allow-origin") {
      options.extraOrigins.push_back(value);
    } else if (name == "--upstream") {
      if (auto error = addUpstream(value, options); !error.empty()) return fail(error);
    } else {
      std::string error;
      std::string text = readFile(value, error);
      if (!error.empty()) return fail(error);
      error = name == "--config" ? applyConfigJson(text, options) : applyUpstreamsJson(text, options);
      if (!error.empty()) return fail(value + ": " + error);
    }
  }
  if (!options.showHelp && options.webPort != 0 && options.webPort == options.livePort) {
    return fail("the web and live ports must differ");
  }
  return ParseResult{options, {}};
}

std::string usageText() {
  return "usage: velmora-server [options]\n"
         "  --web-port N         port of the web API (catalogue); 0 picks a free one (default 8080)\n"
         "  --live-port N        port of the live API (tile proxy); 0 picks a free one (default 9222)\n"
         "  --bind ADDRESS       address to listen on (default 127.0.0.1)\n"
         "  --catalog FILE       layer catalogue served at /api/tiles-catalog.json\n"
         "  --upstream NAME=URL  tile proxy upstream for /tiles/NAME/{z}/{x}/{y} (repeatable)\n"
         "  --upstreams FILE     JSON object of upstream NAME to URL template\n"
         "  --data-dir DIR       directory for server data (created when missing)\n"
         "  --allow-origin O     another browser origin allowed by CORS (repeatable)\n"
         "  --config FILE        JSON file with the same option names as members\n";
}

}  // namespace velmora::server
