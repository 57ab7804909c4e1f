// Velmora Desktop: parses the command line and starts the application.
#include <cstdio>
#include <cstring>

#include "build_config.h"
#include "gui/app/application.h"
#include "gui/app/version.h"

int main(int argc, char** argv) {
  velmora::app::Options options;
  for (int i = 0; i < argc; ++i) options.argv.emplace_back(argv[i]);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      options.files.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(arg, "--automation") == 0) {
      options.automation = true;
    } else if (std::strcmp(arg, "--single-instance") == 0) {
      options.singleInstance = true;
    } else if (std::strcmp(arg, "--report-ready") == 0) {
      options.reportReady = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      std::printf("%s %s\n", velmora::build::kProduct, velmora::app::runningVersion());
      return 0;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::printf(
          "usage: %s [--version] [--automation [--single-instance]] [--report-ready] [FILE...]\n"
          "FILE: tracks and waypoints (.gpx .plt .wpt .rte) are imported, maps (.sqlitedb .mbtiles) added to\n"
          "the offline maps; a running instance gets them instead of a second window.\n",
          argv[0]);
      return 0;
    } else {
      std::fprintf(stderr, "velmora: ignoring unknown argument %s\n", arg);
    }
  }
  velmora::app::Application app(std::move(options));
  return app.run();
}
