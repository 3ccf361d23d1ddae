#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/info_map.h"
#include "rtgame/core/commands.h"
#include "rtgame/pauses.h"
#include "rtgame/serial_worker.h"
#include "rtgame/socketio/connection.h"
#include "status/status_board.h"
#include "user/session.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// The "ws://" connection URL for the real-time server named by `url`: its host, and its port
/// (80 when it has none, or one that is not a number, or 0). Scheme and path are not consulted.
utils::Result<std::string> ConnectionUrlFor(const std::string& url);

/// The server's events the play client acts on, by name, and how each is run.
struct EventTable {
  using OnMessage = std::function<void(const utils::Message&)>;
  using OnTexts = std::function<void(const socketio::Texts&)>;
  /// Run on the connection's reader in arrival order; each only hands its event on.
  std::map<std::string, OnMessage> in_order;
  /// Run in tasks of their own, at the same time as anything else.
  std::map<std::string, OnMessage> concurrent;
  std::map<std::string, OnTexts> texts;
};

/// The link to the real-time server: the current connection, the reconnect watcher that redials
/// it a second after it is lost (once a second, see DialAttempts; failures are logged without a
/// line per attempt) and logs in again, a worker whose thread runs only while it redials, the
/// real-time login, and the envelope every other outgoing event carries, with the room its sender
/// gives.
///
/// Handlers of a replaced connection may still be running; such a connection is destroyed only
/// once it has ended and none of its handlers runs, so it is never destroyed on one of its own
/// tasks, nor made to wait for a handler that may take long.
class Link {
 public:
  /// The hall id, sent in every envelope and in the login.
  static constexpr char kHall[] = "1";

  /// `session` gives the token of the login and the user id of the envelope.
  /// The connection's state and every loss of it go to `status`.
  Link(socketio::Dialer dial, EventTable events, Pauses& pauses, const user::Session& session,
       status::StatusBoard& status);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // ---- Connection ---------------------------------------------------------------------------
  /// Dials the real-time server named by `url` and registers the handlers; a loss of the
  /// connection from then on redials that server.
  utils::Status LoadSocket(const std::string& url);
  /// Sends "login" with the account token, first waiting for the first "connection". While an
  /// account login is under way nothing is sent: the login is kept pending for LoginIfPending.
  void Login();
  /// Sends the "login" that Login kept pending, once the account login has succeeded; true when
  /// it sent one. The server then answers with "userinfo", which enters the room again.
  bool LoginIfPending();
  /// Closes the current connection once a connection has been seen.
  void Exit();
  /// Once the pauses are stopped: ends the watcher, then closes and joins every connection;
  /// nothing is delivered afterwards.
  void Shutdown();
  /// A connection has been opened by the server at least once.
  bool HasConnected() const { return isConnection_; }
  /// How many connections the server has opened so far: each new connection has a new number.
  int64_t Connections() const { return connections_; }

  // ---- Envelope ----------------------------------------------------------------------------
  /// Emits `command` in the envelope: "hall", "room" (`room` unless the command names one),
  /// "user_id" and "platform". A failed emit loses the event; so does an account login under way,
  /// since the server would refuse the event with the user id it is about to replace. Logged out
  /// with no login to come, the event carries user id 0.
  void Send(const std::string& room, const core::Command& command);

 private:
  struct LinkState;
  struct LiveConnection;

  void Install(std::unique_ptr<socketio::Connection> connection);
  void listen(socketio::Connection& connection, const std::shared_ptr<LinkState>& state);
  void OnLost(const LinkState& state);
  void PublishConnection(bool connected);
  void RetireCurrent();
  void ReapRetired();
  void Redial();
  bool IsCurrent(const LinkState& state) const;
  void SendLogin();
  void Emit(const std::string& event, const utils::Message& payload);

  const socketio::Dialer dial_;
  const EventTable events_;
  Pauses& pauses_;
  const user::Session& session_;
  status::StatusBoard& status_;

  std::atomic<bool> isConnection_{false};
  std::atomic<int64_t> connections_{0};
  std::atomic<bool> isOpen_{false};
  // Whether Login found no session to send; taken together with the session's state.
  std::mutex login_mutex_;
  bool login_pending_ = false;

  mutable std::mutex client_mutex_;
  std::unique_ptr<LiveConnection> client_;
  std::vector<std::unique_ptr<LiveConnection>> retired_;
  // The connection URL the reconnect watcher dials; under client_mutex_.
  std::string connection_url_;
  SerialWorker watcher_{"link watcher"};
};

}  // namespace orvex::rtgame
