// velmora-server: runs an operator command, or both listeners until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "admin_commands.h"
#include "options.h"
#include "server.h"

int main(int argc, char** argv) {
  using namespace velmora::server;
  std::vector<std::string> args(argv + 1, argv + argc);
  // An operator command ends the program with its own status; without a status the same arguments
  // are read as server options.
  if (auto status = runAdminCommand(args, std::cout, std::cerr)) return *status;
  ParseResult parsed = parseOptions(args);
  if (!parsed.options) {
    std::cerr << "velmora-server: " << parsed.error << "\n" << usageText();
    // Bad options exit with 2, a failed start below with 1.
    return 2;
  }
  if (parsed.options->showHelp) {
    std::cout << usageText();
    return 0;
  }

  // Block the stop signals in every thread; the main thread waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit the signal mask of their creator, so this must come before the server
  // starts any.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Otherwise writing to a connection the peer has closed could end the process.
  std::signal(SIGPIPE, SIG_IGN);

  VelmoraServer server(*parsed.options);
  if (auto error = server.start(); !error.empty()) {
    std::cerr << "velmora-server: " << error << "\n";
    return 1;
  }
  // The ports are asked from the server because an option of 0 picks a free one.
  logLine(std::string("velmora-server: web on ") + (parsed.options->tlsCert.empty() ? "http://" : "https://") +
          parsed.options->bindAddress + ":" + std::to_string(server.webPort()) +
          ", live on http://" + parsed.options->bindAddress + ":" + std::to_string(server.livePort()));

  int signal = 0;
  sigwait(&stopSignals, &signal);
  logLine("velmora-server: stopping");
  server.stop();
  server.wait();
  return 0;
}
