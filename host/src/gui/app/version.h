// The version this program reports and updates from. It lives in one object of its own, so the
// test build can link the same program a second time as a newer release without compiling it again.
#pragma once

namespace velmora::app {

const char* runningVersion();

}  // namespace velmora::app
