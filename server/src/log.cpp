/*
 * Writes lines to stderr under one mutex, so lines from different threads do not mix.
 */
#include "log.h"

#include <iostream>
#include <mutex>

namespace velmora::server {

void logLine(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cerr << line << '\n';
}

}  // namespace velmora::server
