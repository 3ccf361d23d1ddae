#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "rtgame/socketio/connection.h"
#include "utils/result.h"

namespace orvex::socketio {

/// Timings of one connection. The defaults are the ones the real-time server expects; tests
/// shorten them.
struct Options {
  /// How often the client sends its ping "2" (in Engine.IO revision 3 the client pings), unless
  /// the server's open packet asks for pings more often.
  std::chrono::milliseconds ping_interval = std::chrono::seconds(30);
  /// How long the client waits for each incoming message before it closes the connection.
  std::chrono::milliseconds read_timeout = std::chrono::seconds(60);
  /// How long writing one outgoing message may take before the connection is closed.
  std::chrono::milliseconds write_timeout = std::chrono::seconds(60);
  /// How long resolving, connecting and the WebSocket handshake may take together. Short, so
  /// that a dial into a silent network gives way to the next one soon.
  std::chrono::milliseconds dial_timeout = std::chrono::seconds(3);
};

/// A Socket.IO client (Engine.IO revision 3, WebSocket transport only, default namespace) for one
/// connection. It never sends the namespace connect "40", answers a server ping "2" with "3",
/// ignores "40" and "1", and closes the connection on a binary, empty or undecodable frame, on
/// either timeout, when its outgoing queue overflows (see OutgoingQueue), and when the server
/// does not answer a ping within the "pingTimeout" of its open packet. Events that ask for an
/// acknowledgement are neither handled nor answered. When the connection is lost, one log line
/// says why (a close asked for by its owner is not logged).
///
/// One I/O thread of its own runs the connection; "connection" and "disconnection" handlers run
/// on it, every other handler in a thread of its own (see Connection). Destroying the client
/// closes the connection, asks running handlers to stop and joins every thread it started.
/// It must not be destroyed on one of its own handler threads.
class Client final : public Connection {
 public:
  /// Connects to `url` ("ws://host:port/target") and completes the WebSocket handshake. The
  /// client reads nothing until Start(), so handlers can be registered first.
  static utils::Result<std::unique_ptr<Client>> Dial(const std::string& url, Options options = {});

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() override;

  void On(const std::string& event, Handler handler) override;
  void OnMessage(const std::string& event, MessageHandler handler) override;
  void OnTexts(const std::string& event, TextsHandler handler) override;
  void OnMessageInOrder(const std::string& event, MessageHandler handler) override;
  void Start() override;
  utils::Status Emit(const std::string& event, const utils::Message& payload) override;
  void Close() override;
  std::string Id() const override;

 private:
  class Session;
  explicit Client(Options options);

  std::unique_ptr<Session> session_;
};

/// The Socket.IO client with the transport settings the real-time server expects: a ping every
/// 30 s (or as often as the server asks), 60 s to read each incoming and to write each outgoing
/// message, a few seconds to connect.
Dialer SocketIODialer();

}  // namespace orvex::socketio
