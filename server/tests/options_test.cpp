/*
 * Checks how server options are built from command-line arguments and from JSON text. A
 * parseOptions result holds either options or an error, so the tests assert `options` and print
 * `error` before they dereference it. applyConfigJson and applyUpstreamsJson work the other way:
 * they change an Options passed in and return a text that is empty on success. No server is
 * started, and only the config test writes files, into a temporary folder.
 */
#include "options.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using namespace velmora::server;

TEST(Options, DefaultsAndLongForms) {
  // Mixes `--name=value` with `--name value`, since both forms must parse. The upstream value has
  // its own equals sign: `ggc` before it becomes the map key, and the rest is stored with its
  // placeholders unfilled.
  auto parsed = parseOptions({"--web-port=0", "--live-port", "18472", "--catalog", "c.json", "--data-dir=/tmp/d",
                              "--upstream", "ggc=http://t/{z}/{x}/{-y}.png", "--allow-origin", "https://app.test"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.bindAddress, "127.0.0.1");
  EXPECT_EQ(o.webPort, 0);
  EXPECT_EQ(o.livePort, 18472);
  EXPECT_EQ(o.catalogFile, "c.json");
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.upstreams.at("ggc"), "http://t/{z}/{x}/{-y}.png");
  EXPECT_EQ(o.extraOrigins, std::vector<std::string>{"https://app.test"});
  EXPECT_EQ(parseOptions({}).options->livePort, 9222);

  auto sync = parseOptions({"--max-body-mib", "200", "--tls-cert", "c.pem", "--tls-key=k.pem", "--update-manifest", "m.json"});
  ASSERT_TRUE(sync.options) << sync.error;
  // The option counts MiB and the field counts bytes: 200 becomes 209715200.
  EXPECT_EQ(sync.options->maxSyncBody, 200u * 1024 * 1024);
  EXPECT_EQ(sync.options->tlsCert, "c.pem");
  EXPECT_EQ(sync.options->tlsKey, "k.pem");
  EXPECT_EQ(sync.options->updateManifest, "m.json");
  Options fromJson;
  EXPECT_EQ(applyConfigJson(R"({"max-body-mib": 8, "tls-cert": "c", "tls-key": "k", "update-manifest": "m"})", fromJson), "");
  EXPECT_EQ(fromJson.maxSyncBody, 8u * 1024 * 1024);
  EXPECT_FALSE(applyConfigJson(R"({"max-body-mib": "8"})", fromJson).empty());
}

TEST(Options, RefusesBadInput) {
  // Each row is a whole command line that must fail. Some values sit just past a limit, such as
  // port 65536 or 4097 MiB. Others are valid alone and fail only in combination: the same port for
  // both listeners, or a certificate without its key.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--web-port", "65536"},
           {"--web-port", "8o"},
           {"--web-port", "+80"},
           {"--web-port", " 80"},
           {"--web-port", "-0"},
           {"--web-port", ""},
           {"--allow-origin", "https://a.test/"},
           {"--allow-origin", "*"},
           {"--allow-origin", "null"},
           {"--allow-origin", "https://a.test:99999"},
           {"--upstream", "a=http://t:99999/{z}/{x}/{y}"},
           {"--upstream", "a=http://t:8o/{z}/{x}/{y}"},
           {"--upstream", "a=http://u@t/{z}/{x}/{y}"},
           {"--live-port"},
           {"--frobnicate", "1"},
           {"stray"},
           {"--upstream", "noequals"},
           {"--upstream", "bad name=http://t/{z}/{x}/{y}"},
           {"--upstream", "a=http://t/{z}/{x}"},
           {"--upstream", "a=file:///{z}/{x}/{y}"},
           {"--web-port", "9000", "--live-port", "9000"},
           {"--config", "/nonexistent/velmora.json"},
           {"--max-body-mib", "0"},
           {"--max-body-mib", "4097"},
           {"--max-body-mib", "1.5"},
           {"--tls-cert", "c.pem"},
           {"--tls-key", "k.pem"},
       }) {
    auto parsed = parseOptions(args);
    EXPECT_FALSE(parsed.options) << args[0];
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(Options, ConfigFileThenCommandLineOverrides) {
  test::TempDir dir;
  auto config = dir.write("server.json", R"({"web-port": 18471, "live-port": 18472, "catalog": "cat.json",
    "upstreams": {"wikimapia_hybrid": "http://127.0.0.1:1/w/{z}/{x}/{y}"}, "allow-origin": ["https://a.test"]})");
  auto upstreams = dir.write("up.json", R"({"ggc250": "http://127.0.0.1:1/g/{z}/{x}/{y}"})");
  // The command line wins over the file for live-port (0 replaces 18472), while web-port keeps the
  // file's value. Upstreams are merged instead, so one from each file makes two.
  auto parsed = parseOptions({"--config", config, "--live-port", "0", "--upstreams", upstreams});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->webPort, 18471);
  EXPECT_EQ(parsed.options->livePort, 0);
  EXPECT_EQ(parsed.options->upstreams.size(), 2u);
  EXPECT_EQ(parsed.options->extraOrigins.size(), 1u);

  Options o;
  // A port must be a whole JSON number in range, checked before it is narrowed:
  // 18446744073709551615 is 2^64-1 and would turn into another number if cut to an int.
  for (const char* bad : {R"({"web-port": "x"})", R"({"web-port": "8080"})", R"({"web-port": 8080.5})",
                          R"({"live-port": 1e10})", R"({"live-port": -1})", R"({"live-port": 65536})",
                          R"({"web-port": true})", R"({"live-port": 18446744073709551615})",
                          R"({"allow-origin": {"a": "https://a.test"}})", R"({"allow-origin": ["https://a.test/x"]})",
                          R"({"allow-origin": [5]})"}) {
    Options fresh;
    EXPECT_FALSE(applyConfigJson(bad, fresh).empty()) << bad;
    EXPECT_EQ(fresh.webPort, 8080) << bad;
    EXPECT_EQ(fresh.livePort, 9222) << bad;
  }
  EXPECT_FALSE(applyConfigJson("[]", o).empty());
  EXPECT_EQ(applyConfigJson(R"({"allow-origin": "https://one.test"})", o), "");
  // A single string counts as a list of one.
  EXPECT_EQ(o.extraOrigins, std::vector<std::string>{"https://one.test"});
  EXPECT_FALSE(applyUpstreamsJson(R"({"a": 5})", o).empty());
  EXPECT_FALSE(applyUpstreamsJson("not json", o).empty());
}
