#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/game_archive.h"
#include "config/config_store.h"
#include "config/endpoints.h"
#include "rtgame/game_requests.h"
#include "rtgame/game_sync.h"
#include "rtgame/link.h"
#include "rtgame/lobby.h"
#include "rtgame/pauses.h"
#include "rtgame/room.h"
#include "rtgame/seat/engine_seat.h"
#include "rtgame/socketio/client.h"
#include "status/status_board.h"
#include "user/session.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// The HTTP addresses the play client calls: the built-in endpoints unless a test points it at a
/// server of its own.
struct Endpoints {
  /// Real-time server: the play client dials it, and reads invitation details from
  /// rt_url + "/get_rule/" + id.
  std::string rt_url = config::RTUrl;
  /// The account's games, a fmt pattern taking the hall and the user id.
  std::string my_list = config::MyList;
  std::string score = config::Score;
  std::string comment = config::COMMENTAPI;
  std::string login = config::APIUrl;
};

struct GameOptions {
  socketio::Dialer dial = socketio::SocketIODialer();
  Endpoints endpoints;
  /// Every pause of the play client is a whole number of these (ready 3, matching 10, reconnect
  /// 1, ...); tests shorten it.
  std::chrono::milliseconds second = std::chrono::seconds(1);
  /// Runs each time the play client, logged in, arrives in the lobby, on the task that saw it.
  std::function<void()> in_lobby;
  /// Hears now and then how long the engine being started has loaded so far.
  LoadingHook engine_loading;
};

/// The play client: plays the account's games on the real-time server with the configured GTP
/// engine, unattended. It wires its parts (the link, the room, the engine seat, the lobby, the
/// game requests and the game synchronisation).
/// Destroying it ends every pause, stops the engine, closes the connections and joins every
/// thread that runs its code.
class Game {
 public:
  /// `config`, `session`, `status` and `games` outlive it. The parts publish what they do to
  /// `status`; finished games are saved to `games`.
  Game(config::ConfigStore& config, user::Session& session, status::StatusBoard& status,
       const archive::GameArchive& games, GameOptions options);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  /// Starts the configured engine (see EngineSeat::LoadGTP).
  utils::Status LoadGTP();
  /// Dials the real-time server (see Link::LoadSocket).
  utils::Status LoadSocket() { return link_.LoadSocket(rt_url_); }
  /// Sends the real-time login once the server has opened the first connection.
  void Login() { link_.Login(); }
  /// Takes no new game from now on; WaitUntilDrained returns once no game is in progress.
  void Drain();
  /// Makes WaitUntilDrained return at once, whatever is in progress.
  void StopNow();
  /// Blocks until Drain found no game in progress, or until StopNow. Returns the room of the game
  /// in progress then, which stopping abandons, or nullopt when none is.
  std::optional<std::string> WaitUntilDrained();
  /// Whether the events that change the game are still being applied. Never blocks: each call
  /// sends the next heartbeat through them once the last one got through.
  bool Responsive() { return sync_.KeepsUp(pauses_.Second() * kLongestHoldUp); }
  /// Reads the configuration again and logs the account in again, off the ordered worker; then
  /// runs `then` (see GameSync::Reload).
  void Reload(std::function<void()> then) { sync_.Reload(std::move(then)); }
  /// Blocks until every event received so far has been acted on, the engine's work included.
  void Settle();

  /// The parts, for tests and for features built on them.
  Link& link() { return link_; }
  const Room& room() const { return room_; }
  Lobby& lobby() { return lobby_; }
  GameRequests& requests() { return requests_; }
  GameSync& sync() { return sync_; }

 private:
  EventTable Events();

  // In the play client's seconds. Nothing applying an event waits: a hold-up this long means
  // events are no longer applied.
  static constexpr int64_t kLongestHoldUp = 10;

  config::ConfigStore& config_;
  const std::string rt_url_;
  std::atomic<bool> stop_now_{false};
  Pauses pauses_;
  Link link_;
  Room room_{pauses_};
  GameRequests requests_;
  EngineSeat seat_;
  Lobby lobby_;
  GameSync sync_;
};

/// Creates the play client: starts the configured engine, then dials the real-time server of
/// `options`. The first error of the two is returned, with no play client.
utils::Result<std::unique_ptr<Game>> NewGame(config::ConfigStore& config, user::Session& session,
                                             status::StatusBoard& status,
                                             const archive::GameArchive& games,
                                             GameOptions options = {});

}  // namespace orvex::rtgame
