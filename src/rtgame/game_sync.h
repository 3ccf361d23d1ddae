#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/game_archive.h"
#include "gtp/sgf/kifu.h"
#include "rtgame/engine_seat.h"
#include "rtgame/game_requests.h"
#include "rtgame/game_state.h"
#include "rtgame/link.h"
#include "rtgame/lobby.h"
#include "rtgame/pauses.h"
#include "rtgame/serial_worker.h"
#include "status/status_board.h"
#include "user/session.h"
#include "utils/config/config_store.h"
#include "utils/info_map.h"

namespace orvex::rtgame {

/// The game in progress, kept in step with the server: the events that change the game state
/// ("init", "update_game", "area_scoring", "move", and "waiting" and "userinfo", which change the
/// room) are applied one at a time, in the order they arrived, on a worker of their own. Applying
/// one merges it into the game information, reads the game state from it once, and acts on that
/// state: the engine's set-up, "ready", presence checks, the welcome line, the engine's move, and
/// leaving a finished game. The engine's work goes to the engine seat, so the next events are
/// applied while the engine thinks.
class GameSync {
 public:
  /// After every game `config` is read again and the account logged in again at `login_url`.
  /// The game in progress is published to `status` after each event; a finished game is saved to
  /// `games` and counted.
  GameSync(std::string login_url, config::ConfigStore& config, user::Session& session, Link& link,
           EngineSeat& seat, Lobby& lobby, GameRequests& requests, Pauses& pauses,
           utils::InfoMap& game_info, status::StatusBoard& status,
           const archive::GameArchive& games);
  ~GameSync();
  GameSync(const GameSync&) = delete;
  GameSync& operator=(const GameSync&) = delete;

  /// The events applied here, in arrival order.
  static std::vector<std::string> Events();
  /// Queues `event` behind every event received before it.
  void Receive(const std::string& event, utils::Message payload);
  /// Blocks until every event received so far has been applied.
  void WaitIdle() { worker_.WaitIdle(); }
  /// Whether events are still applied without a long hold-up (see SerialWorker::KeepsUp).
  bool KeepsUp(std::chrono::steady_clock::duration limit) { return worker_.KeepsUp(limit); }

  // ---- Steps of a game ----------------------------------------------------------------------
  /// Tells the server, after a pause of 3 s, that the play client is ready to start.
  void Ready();
  /// Asks the server to check presence again when it marks the play client's colour as away.
  void CheckStatus();
  /// Deletes the current room's game from the account's list.
  void DeleteGame();
  /// Leaves the finished game: "leave_room", back to the lobby, the game saved and counted,
  /// configuration read again, account logged in again, then "entry_room" of the lobby.
  void LeaveRoom();

 private:
  using Applier = void (GameSync::*)(const utils::Message& payload);
  static const std::map<std::string, Applier>& Appliers();

  void OnInit(const utils::Message& payload);
  void OnUpdateGame(const utils::Message& payload);
  void OnAreaScoring(const utils::Message& payload);
  void OnMove(const utils::Message& payload);
  void OnWaiting(const utils::Message& payload);
  void OnUserInfo(const utils::Message& payload);
  void Synchronise(const utils::Message& info, bool full);
  MoveOrder OrderFor(const GameState& state) const;
  void RecordMove(const sgf::Stone& stone);
  void PublishGame();
  void ArchiveGame(const archive::FinishedGame& game, bool won);
  archive::FinishedGame Finished() const;

  const std::string login_url_;
  config::ConfigStore& config_;
  user::Session& session_;
  Link& link_;
  EngineSeat& seat_;
  Lobby& lobby_;
  GameRequests& requests_;
  Pauses& pauses_;
  utils::InfoMap& game_info_;
  // Written only while an event is applied.
  GameState state_;
  // The moves of the game in progress, as the server sent them.
  std::unique_ptr<sgf::Kifu> record_;
  std::chrono::system_clock::time_point first_seen_;
  status::StatusBoard& status_;
  const archive::GameArchive& games_;
  // Last: its jobs use everything above.
  SerialWorker worker_{"game state"};
};

}  // namespace orvex::rtgame
