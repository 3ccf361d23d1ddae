// Stands in for the service manager in the end-to-end tests: prints the path of a fresh
// notification socket (for NOTIFY_SOCKET), then every message received on it, one per line,
// until SIGTERM or SIGINT.

#include <csignal>
#include <iostream>

#include "service/notify_socket.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

}  // namespace

int main() {
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  orvex::testing::NotifySocket socket;
  std::cout << socket.Path() << std::endl;
  while (stop_requested == 0) {
    // Short waits, so that a stop is seen soon and the socket's folder is removed.
    if (auto message = socket.Receive(std::chrono::milliseconds(200))) {
      std::cout << *message << std::endl;
    }
  }
}
