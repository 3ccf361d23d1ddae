#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/json_text.h"

namespace orvex::testing {

/// What a test server's open packet asks of the client: "pingInterval" and "pingTimeout".
struct PingTimings {
  std::chrono::milliseconds interval{25000};
  std::chrono::milliseconds timeout{20000};
};

/// A real Socket.IO 4 server (Node.js, tests/realtime/socketio_server.js, Engine.IO revision 3
/// allowed) run as a child process on a free loopback port, with the control interface the
/// script serves beside Socket.IO: raw frames to send, connections to drop, and a log of every
/// raw frame it received.
class SocketIoTestServer {
 public:
  /// Starts the server and waits until it listens; nullptr (with the reason on stderr) when it
  /// cannot be started.
  static std::unique_ptr<SocketIoTestServer> Start(PingTimings timings = {});

  SocketIoTestServer(const SocketIoTestServer&) = delete;
  SocketIoTestServer& operator=(const SocketIoTestServer&) = delete;
  /// Ends the server and reaps it.
  ~SocketIoTestServer();

  int port() const { return port_; }
  /// The connection URL a client dials.
  std::string Url() const;

  /// Sends one raw text frame, or one binary frame, on the newest connection; false when none is
  /// open.
  bool Send(std::string_view frame);
  bool SendBinary(std::string_view bytes);
  /// Ends the newest connection's TCP connection abruptly.
  bool Drop();
  /// Stops and restarts reading the newest connection, so that the client's writes block.
  bool Stall();
  bool Resume();

  /// The server's log: {"conn","sid"}, {"conn","frame","at"} and {"conn","closed"} entries in
  /// order.
  utils::Json Log() const;
  /// Connections are numbered from 1 in the order they were accepted.
  int Connections() const;
  std::string Sid(int conn) const;
  std::vector<std::string> Frames(int conn) const;
  /// When each of those frames arrived at the server, in milliseconds of its monotonic clock.
  std::vector<double> FrameArrivals(int conn) const;
  bool Closed(int conn) const;

  /// Polls the log until `done` holds for it, for at most ten seconds; whether it held.
  bool WaitFor(const std::function<bool(const utils::Json& log)>& done) const;

 private:
  SocketIoTestServer(pid_t pid, int stdin_fd, int port);
  bool Control(const std::string& path, std::string_view body);

  pid_t pid_;
  int stdin_fd_;
  int port_;
};

}  // namespace orvex::testing
