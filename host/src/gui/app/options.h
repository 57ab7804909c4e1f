// Command-line options of the host.
#pragma once

#include <string>
#include <vector>

namespace velmora::app {

struct Options {
  bool automation = false;      // drivable by WebKitWebDriver
  // Under automation too, one instance per session bus (normally the driver's instance stands apart).
  bool singleInstance = false;
  bool reportReady = false;     // print "velmora: ready <ms>" when the page first emits vmd-ready
  std::vector<std::string> files;  // to open, as given (relative to the working folder)
  std::vector<std::string> argv;   // as started, for relaunch
};

}  // namespace velmora::app
