// Velmora Desktop: parses the command line and starts the application.
#include <cstdio>
#include <cstring>

#include "gui/app/application.h"

int main(int argc, char** argv) {
  velmora::app::Options options;
  for (int i = 0; i < argc; ++i) options.argv.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      options.automation = true;
    } else if (std::strcmp(argv[i], "--report-ready") == 0) {
      options.reportReady = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s [--automation] [--report-ready]\n", argv[0]);
      return 0;
    } else {
      std::fprintf(stderr, "velmora: ignoring unknown argument %s\n", argv[i]);
    }
  }
  velmora::app::Application app(std::move(options));
  return app.run();
}
