// One line per request and every warning go to stderr.
#pragma once

#include <string>

namespace velmora::server {

void logLine(const std::string& line);

}  // namespace velmora::server
