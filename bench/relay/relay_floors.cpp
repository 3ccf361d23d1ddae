// The two floors of the relay benchmark, measured with the parts the play client itself uses:
//
//   relay_floors sio URL
//       Connects to URL ("ws://host:port/socket.io/?EIO=3&transport=websocket...") with the play
//       client's Socket.IO client and answers every "echo" event with an "echo" carrying the same
//       payload, until the connection ends. The server times the round trips.
//   relay_floors gtp ENGINE_COMMAND_LINE
//       Starts the engine as the play client does; for every line read from standard input sends
//       one "genmove black" and prints the duration of the exchange in nanoseconds on a line of its
//       own. Ends at the end of input.
//
// Errors go to standard error with exit status 1.

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "gtp/client.h"
#include "gtp/connection.h"
#include "rtgame/socketio/client.h"

namespace orvex::bench {
namespace {

int Fail(const std::string& message) {
  std::cerr << "relay_floors: " << message << '\n';
  return 1;
}

// Set once by the connection's "disconnection" handler; the main thread waits for it.
class Ended {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

int EchoEvents(const std::string& url) {
  auto dialled = socketio::Client::Dial(url);
  if (!dialled) return Fail("dial " + url + ": " + dialled.error().text);
  socketio::Client& client = **dialled;
  Ended ended;
  client.On(socketio::kDisconnectionEvent, [&ended](std::stop_token) { ended.Set(); });
  client.OnMessage("echo", [&client](std::stop_token, const utils::Message& payload) {
    (void)client.Emit("echo", payload);
  });
  client.Start();
  ended.Wait();
  return 0;
}

int TimeGenMoves(const std::string& command_line) {
  auto connection = gtp::NewConnectionByPath(command_line);
  if (!connection) return Fail("start " + command_line + ": " + connection.error().text);
  auto engine = gtp::NewGtpClient(std::move(*connection));
  for (std::string request; std::getline(std::cin, request);) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = engine->GenMove(sgf::Colour::kBlack);
    const std::chrono::nanoseconds duration = std::chrono::steady_clock::now() - start;
    if (!answer) return Fail("genmove: " + answer.error().text);
    std::cout << duration.count() << std::endl;
  }
  return 0;
}

}  // namespace
}  // namespace orvex::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "sio") return orvex::bench::EchoEvents(args[1]);
  if (args.size() == 2 && args[0] == "gtp") return orvex::bench::TimeGenMoves(args[1]);
  return orvex::bench::Fail("usage: relay_floors sio URL | relay_floors gtp COMMAND_LINE");
}
