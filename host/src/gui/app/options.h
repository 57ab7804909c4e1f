// Command-line options of the host.
#pragma once

#include <string>
#include <vector>

namespace velmora::app {

struct Options {
  bool automation = false;   // drivable by WebKitWebDriver
  bool reportReady = false;  // print "velmora: ready <ms>" when the page first emits vmd-ready
  std::vector<std::string> argv;  // as started, for relaunch
};

}  // namespace velmora::app
