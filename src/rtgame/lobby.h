#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "rtgame/game_state.h"
#include "rtgame/invitation.h"
#include "rtgame/link.h"
#include "rtgame/pauses.h"
#include "rtgame/room.h"
#include "rtgame/serial_worker.h"
#include "status/status_board.h"
#include "user/session.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// The lobby: the account's greeting ("userinfo"), the configured mode (matching
/// or accepting invitations), the invitation filter, and the account's own list of games.
///
/// The work a lobby "init" starts (the game list, which is asked for again once a second until it
/// answers, and the mode) runs on the lobby's own worker, and so does the matching, as a job that
/// comes back every 10 s. Invitations are judged in the tasks of their "notice" events.
class Lobby {
 public:
  /// Asks the game-state side to enter a room.
  using RoomRequest = std::function<void(std::string room)>;

  /// `rt_url` names the real-time server's HTTP endpoints; `my_list` is the fmt pattern of the
  /// account's game list (hall, user id). `config` gives the mode and the invitation filter,
  /// `session` the token sent with "match". The account and its mode go to `status`. `in_lobby`
  /// runs on each lobby "init" once logged in; the account's unfinished game is entered through
  /// `enter_room`.
  Lobby(std::string rt_url, std::string my_list, const config::ConfigStore& config,
        const user::Session& session, Link& link, const Room& room, Pauses& pauses,
        status::StatusBoard& status, std::function<void()> in_lobby, RoomRequest enter_room);
  ~Lobby();
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  // ---- Events -------------------------------------------------------------------------------
  /// "userinfo": merges the account's details and logs the greeting.
  void OnUserInfo(const utils::Message& payload);
  /// The server refused the login: no "match" goes out until the next "userinfo".
  void OnLoginRefused() { isLogin_ = false; }
  /// The account's name, as the last "userinfo" gave it.
  std::string UserName() const { return Account().name; }
  /// "init" in the lobby: queues GetMyGames, then SwitchMode.
  void OnLobbyInit();
  /// "notice": judges an invitation in the lobby, refuses one during a game unless accepting.
  void OnNotice(const socketio::Texts& payload);
  // ---- Modes --------------------------------------------------------------------------------
  /// Starts the configured mode: 1 matching, 2 accepting invitations, anything else neither.
  void SwitchMode();
  /// Turns invitation acceptance on.
  void Accept();
  /// Turns matching on; "match" goes out at once and then every 10 s while the play client is in
  /// the lobby, logged in and matching. A later call starts the rounds over, so they never
  /// multiply.
  void Match();
  /// The time-control key sent with "match".
  int64_t MatchKey() const { return matchKey_; }
  /// From now on no game is matched and every invitation is refused, so that the program can end
  /// once the game in progress is over.
  void Drain();
  bool Draining() const { return draining_; }

  // ---- Invitations --------------------------------------------------------------------------
  /// The detail of an invitation, from the real-time server.
  utils::Result<Invitation> InviteDetail(const std::string& id);
  /// Accepts an invitation that passes the configured filter, refuses any other.
  void AcceptInvite(const std::string& id);
  void RefuseInvite(const std::string& id);

  // ---- The account's games ------------------------------------------------------------------
  /// In the lobby: deletes the account's finished games and enters its unfinished one.
  void GetMyGames();
  /// Deletes the game of room `id` from the account's list.
  void DeleteMyGame(const std::string& id);
  /// Whether the account's list still holds the game of `room`, in whatever state; true when the
  /// list cannot be read, since the room is then entered again as after any redial.
  bool StillListed(const std::string& room) const;

  /// Blocks until the work queued by lobby "init"s so far is done.
  void WaitIdle() { worker_.WaitIdle(); }
  /// Once the pauses are stopped: ends the matching loop and the queued work; for shutting down.
  void Stop();

 private:
  // Sends "match" when the play client can be matched, then comes back in 10 s unless a later
  // Match started the rounds over.
  void MatchRound(uint64_t round);
  utils::Result<std::vector<ListedGame>> MyGames() const;
  AccountInfo Account() const;

  const std::string rt_url_;
  const std::string my_list_;
  const config::ConfigStore& config_;
  const user::Session& session_;
  Link& link_;
  const Room& room_;
  Pauses& pauses_;
  status::StatusBoard& status_;
  const std::function<void()> in_lobby_;
  const RoomRequest enter_room_;
  // Written by the link's "userinfo" handler, read by the lobby's worker and the play client.
  mutable std::mutex account_mutex_;
  AccountInfo account_;

  std::atomic<int64_t> matchKey_{2};
  std::atomic<bool> isLogin_{false};
  std::atomic<bool> autoAccept_{false};
  std::atomic<bool> autoMatch_{false};
  std::atomic<bool> draining_{false};
  // The account's unfinished game was found in the lobby and is being entered: no "match" goes
  // out until the account's list, read again in the lobby, holds no unfinished game.
  std::atomic<bool> resuming_{false};

  // The rounds of matching started last; older rounds end.
  std::atomic<uint64_t> match_round_{0};
  // Last: its jobs use everything above.
  SerialWorker worker_{"lobby"};
};

}  // namespace orvex::rtgame
