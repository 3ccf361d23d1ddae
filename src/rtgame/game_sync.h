#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "archive/game_archive.h"
#include "config/config_store.h"
#include "go/kifu.h"
#include "platform/info_map.h"
#include "rtgame/core/analysis_chat.h"
#include "rtgame/core/resign_policy.h"
#include "rtgame/game_requests.h"
#include "rtgame/game_state.h"
#include "rtgame/link.h"
#include "rtgame/lobby.h"
#include "rtgame/pauses.h"
#include "rtgame/room.h"
#include "rtgame/seat/engine_order.h"
#include "rtgame/seat/engine_seat.h"
#include "rtgame/serial_worker.h"
#include "status/status_board.h"
#include "user/login.h"
#include "user/session.h"

namespace orvex::rtgame {

/// The addresses GameSync calls: the account login, run again after every game, and the
/// scoring service of the forced count.
struct SyncEndpoints {
  std::string login;
  std::string score;
};

/// The game in progress, kept in step with the server, and the one record of it.
///
/// The events that change the game state ("init", "update_game", "area_scoring", "move", and
/// "waiting", "userinfo" and "unauthorized", which change the room) are applied one at a time, in
/// the order they arrived, on the ordered worker. Applying one merges it into the game information,
/// reads the game state from it once, and acts on that state: the engine's set-up, "ready",
/// presence checks, the welcome line, the engine's move, and leaving a finished game. It is the
/// only writer of the room.
///
/// The engine's work goes to the engine seat as immutable orders, so events are applied while the
/// engine thinks. A move order carries its ticket (room, move number, connection); the seat's
/// answer comes back to the ordered worker, where one check, IsCurrent, decides whether it goes
/// out. A move sent enters the record.
///
/// Nothing on the ordered worker waits: the pause before "ready" and the wait for a stale move
/// after a game are jobs delayed on it, and the forced count, the save of a finished game, the
/// account logins (after a game, and after the server refused the token) and the real-time login
/// run on a
/// worker of their own ("errands").
///
/// A refused token ("unauthorized", as after a restart of the platform) logs the account in again
/// over HTTP, with the retries of the login after a game, and sends "login" with the new token;
/// the room is then entered again, a game room only while the account's list still holds its
/// game, the lobby otherwise.
class GameSync {
 public:
  /// The game in progress is published to `status` after each event; a finished game is saved
  /// to `games` and counted.
  GameSync(SyncEndpoints endpoints, config::ConfigStore& config, user::Session& session, Link& link,
           Room& room, EngineSeat& seat, Lobby& lobby, GameRequests& requests, Pauses& pauses,
           status::StatusBoard& status, const archive::GameArchive& games);
  ~GameSync();
  GameSync(const GameSync&) = delete;
  GameSync& operator=(const GameSync&) = delete;

  /// The events applied here, in arrival order.
  static std::vector<std::string> Events();
  /// Queues `event` behind every event received before it.
  void Receive(const std::string& event, utils::Message payload);
  /// Queues entering `room` behind the events received so far.
  void RequestRoom(std::string room);
  /// Reads the configuration again and logs the account in again (see user::ReloadAndLogIn) on
  /// the errands worker, then runs `then` there.
  void Reload(std::function<void()> then);
  /// Blocks until every event received so far has been applied, with the timers and errands it
  /// started.
  void WaitIdle();
  /// Whether events are still applied without a long hold-up (see SerialWorker::KeepsUp).
  bool KeepsUp(std::chrono::steady_clock::duration limit) { return worker_.KeepsUp(limit); }
  /// A copy of the game information the server sent for the game in progress.
  utils::Json GameInfo() const { return game_info_.Snapshot(); }

 private:
  using Applier = void (GameSync::*)(const utils::Message& payload);
  static const std::map<std::string, Applier>& Appliers();

  // ---- Events -------------------------------------------------------------------------------
  void OnInit(const utils::Message& payload);
  void OnUpdateGame(const utils::Message& payload);
  void OnAreaScoring(const utils::Message& payload);
  void OnMove(const utils::Message& payload);
  void OnWaiting(const utils::Message& payload);
  void OnUserInfo(const utils::Message& payload);
  void OnUnauthorized(const utils::Message& payload);
  void ReturnAfterLogin();
  void AbandonGame();
  void Synchronise(const utils::Message& info, bool full);
  void EnterRoom(const std::string& room);
  void LeaveGame();
  void ResetToLobby();

  // ---- The record and the engine ------------------------------------------------------------
  std::optional<Ticket> Turn() const;
  std::optional<sgf::Colour> ColourToMove() const;
  EngineOrder OrderFor(bool fresh) const;
  double GameKomi() const;
  void StartMove();
  void OrderMove(std::optional<std::string> opponent_vertex);
  void OnAnswer(const EngineAnswer& answer);
  void Send(const EngineAnswer& answer);
  void Resign(const std::optional<Ticket>& turn, archive::GivenUpBy by);
  bool ResignsByPolicy(const EngineAnswer& answer);
  void ChatAnalysis(const gtp::Analysis& analysis);
  void RecordMove(const sgf::Stone& stone);
  void ForcedCount(std::function<void()> then);

  // ---- Steps of a game ----------------------------------------------------------------------
  void Ready();
  void CheckStatus();
  void DeleteGame();
  void LeaveRoom();
  void ReturnToLobby(int64_t period);
  void EnterLobbyIfDue();
  void EndStaleMove();
  // The two conditions of "ready": the pause is over, and the engine is set up for the game.
  struct ReadyDue {
    bool paused = false;
    bool engine_set_up = false;
  };
  void SendReadyWhenDue(const ReadyDue& due, const std::stop_token& left);
  void Emit(const core::Command& command);
  user::RetryPolicy LoginRetry() const;
  void PublishGame();
  void SaveGame(const archive::FinishedGame& game);
  archive::FinishedGame Finished() const;

  const SyncEndpoints endpoints_;
  config::ConfigStore& config_;
  user::Session& session_;
  Link& link_;
  Room& room_;
  EngineSeat& seat_;
  Lobby& lobby_;
  GameRequests& requests_;
  Pauses& pauses_;
  status::StatusBoard& status_;
  const archive::GameArchive& games_;

  // Written only on the ordered worker.
  platform::InfoMap game_info_;
  GameState state_;
  // The moves of the game in progress: the server's, and the play client's as they are sent.
  std::unique_ptr<sgf::Kifu> record_;
  // The engine's analysis of the play client's moves, by move number from 1.
  std::map<int64_t, gtp::Analysis> move_analyses_;
  // The engine's win rates for the play client's moves, which the resign policy judges.
  core::WinRates bot_win_rates_;
  // The pace of the engine's view in the game's chat.
  core::AnalysisChat analysis_chat_;
  std::chrono::system_clock::time_point first_seen_;
  // The move the engine is working on, and the last move sent.
  std::optional<Ticket> pending_;
  std::optional<Ticket> sent_;
  // Who gave the game in progress up for the bot, when it did.
  archive::GivenUpBy given_up_by_ = archive::GivenUpBy::kEngine;
  // The engine has been given the game in progress from scratch.
  bool engine_set_up_ = false;
  // The move the engine was thinking about when its game ended, until its answer comes back.
  std::optional<Ticket> stale_move_;
  // The lobby is to be entered once that answer comes back, or a byo-yomi period has passed.
  bool lobby_due_ = false;
  // Stopped when the game in progress is left: its orders are no longer wanted.
  std::stop_source game_left_;
  // An account login after a refused token is under way.
  std::atomic<bool> renewing_{false};

  // Its jobs post to the ordered worker and use everything above.
  SerialWorker worker_{"game state"};
  // The forced count, the save, the reload and login after a game, the real-time login.
  SerialWorker errands_{"game errands"};
};

}  // namespace orvex::rtgame
