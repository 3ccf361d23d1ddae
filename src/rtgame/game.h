#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "gtp/client.h"
#include "gtp/sgf/kifu.h"
#include "rtgame/socketio/connection.h"
#include "user/session.h"
#include "utils/config/config_store.h"
#include "utils/config/endpoints.h"
#include "utils/info_map.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// Opens a real-time connection to a "ws://" connection URL. The connection must deliver nothing
/// before Start(), so that the play client can register its handlers first.
using Dialer = std::function<utils::Result<std::unique_ptr<socketio::Connection>>(
    const std::string& connection_url)>;

/// The Socket.IO client with the transport settings the real-time server expects: a ping every
/// 30 s, 60 s to read each incoming and to write each outgoing message.
Dialer SocketIODialer();

/// The HTTP addresses the play client calls: the built-in endpoints unless a test points it at a
/// server of its own.
struct Endpoints {
  /// Real-time server; invitation details are read from rt_url + "/get_rule/" + id.
  std::string rt_url = config::RTUrl;
  /// The account's games, a fmt pattern taking the hall and the user id.
  std::string my_list = config::MyList;
  std::string score = config::Score;
  std::string comment = config::COMMENTAPI;
  std::string login = config::APIUrl;
};

struct GameOptions {
  Dialer dial = SocketIODialer();
  Endpoints endpoints;
  /// Every pause of the play client is a whole number of these (ready 3, matching 10, reconnect
  /// 1, ...); tests shorten it.
  std::chrono::milliseconds second = std::chrono::seconds(1);
};

/// The play client: plays the account's games on the real-time server with the configured GTP
/// engine, unattended.
///
/// It owns its real-time connection (redialled a second after it is lost, then logged in
/// again), its engine, its own record of the game in progress and the information maps the
/// server fills. Event handlers run on the connection's tasks; the play client's own tasks are
/// the reconnect watcher and the matching loop. Every pause is interruptible: destroying the
/// play client ends its pauses, stops its engine, closes its connections and joins every task
/// that runs its code.
///
/// Guards: `playLock` serialises everything that talks to the engine or changes the record; the
/// flags, the room and the match key are atomic; the information maps, the configuration store
/// and the session lock themselves.
class Game {
 public:
  /// Builds a play client in the lobby with no engine and no connection; NewGame loads both.
  /// `config` and `session` outlive it.
  Game(config::ConfigStore& config, user::Session& session, GameOptions options);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  /// The hall id, sent in every envelope and in the login.
  const std::string Hall = "1";
  /// What the server told about the account ("userinfo").
  utils::InfoMap UserInfo;
  /// The game in progress, merged from "init" and "update_game"; empty in the lobby.
  utils::InfoMap GameInfo;

  // ---- Connection -------------------------------------------------------------------------

  /// Starts the configured engine, stopping the one it replaces. An empty engine command line is
  /// no error: it is logged and the engine stays as it was (games then go unanswered).
  utils::Status LoadGTP();

  /// Dials the real-time server named by `url` (its host and port, port 80 when none or 0;
  /// always "ws://"), registers the event handlers and starts the reconnect watcher.
  utils::Status LoadSocket(const std::string& url);

  /// Sends the real-time "login" with the account token, first waiting for the first
  /// "connection".
  void Login();

  /// Blocks until the play client is destroyed, that is, for the life of the program.
  void Wait();

  /// Closes the current connection once a connection has been seen.
  void Exit();

  /// The room the play client is in; "0" is the lobby.
  std::string Room() const;
  /// The time-control key sent with "match".
  int64_t MatchKey() const;

  // ---- Rooms, invitations and matching (lobby.cpp) ----------------------------------------

  /// Enters a game room, or the lobby with "0".
  void EntryRoom(const std::string& room);
  /// Starts the configured mode: 1 matching, 2 accepting invitations, anything else neither.
  void SwitchMode();
  /// Turns invitation acceptance on.
  void Accept();
  /// Turns matching on; the one matching loop of the play client sends "match" every 10 s while
  /// it is in the lobby, logged in and matching.
  void Match();
  /// The detail of an invitation, from the real-time server.
  utils::Result<std::unique_ptr<utils::InfoMap>> InviteDetail(const std::string& id);
  /// Accepts an invitation that passes the configured filter, refuses any other.
  void AcceptInvite(const std::string& id);
  void RefuseInvite(const std::string& id);

  // ---- Game state (sync.cpp) ----------------------------------------------------------------

  /// Tells the server, after a pause of 3 s, that the play client is ready to start.
  void Ready();
  /// Asks the server to check presence again when it marks the play client's colour as away.
  void CheckStatus();
  /// Deletes the current room's game from the account's list.
  void DeleteGame();
  /// Leaves the finished game: "leave_room", back to the lobby, configuration read again, account
  /// logged in again, then "entry_room" of the lobby.
  void LeaveRoom();

  // ---- Moves (moves.cpp) ----------------------------------------------------------------------

  /// Sends the engine's move: "gen_move" with `move` ("x", "y", "c", "mcnt").
  void Move(const utils::Message& move);
  /// Resigns the game.
  void GiveUp();
  /// Ends the game with a count: "final_score" with `result` ("result", "result_desc").
  void FinalScore(const utils::Message& result);

  // ---- Game information, chat and housekeeping (housekeeping.cpp) --------------------------

  /// Prints the game information table on standard output.
  void PrintGameInfo();
  /// Sends the fixed chat line at moves 5 and 6 when it is the play client's turn.
  void Chat();
  /// Posts `text` as a comment of move `hand` and sends it as "chat".
  void SendChatContent(const std::string& text, int64_t hand);
  /// In the lobby: deletes the account's finished games and enters its unfinished one.
  void GetMyGames();
  /// Deletes the game of room `id` from the account's list.
  void DeleteMyGame(const std::string& id);
  void RefuseUndo();
  void RefuseDraw();
  void AcceptArea();
  void RefuseArea();

 private:
  using Clock = std::chrono::steady_clock;

  // What the handlers of one real-time connection share: how many of them are running, and
  // whether the connection has ended. A replaced connection is destroyed only once it has ended
  // and none of its handlers runs, so it is never destroyed on one of its own tasks, nor made to
  // wait for a handler that may think for minutes.
  struct LinkState {
    std::atomic<int> running{0};
    std::atomic<bool> ended{false};
  };
  struct Link {
    std::unique_ptr<socketio::Connection> connection;
    std::shared_ptr<LinkState> state;
  };

  // Connection (game.cpp)
  utils::Status Connect(const std::string& url);
  void Install(std::unique_ptr<socketio::Connection> connection);
  void RetireCurrent();
  void ReapRetired();
  void WatchConnection(std::stop_token stop, const std::string& url);
  bool IsCurrent(const LinkState& link) const;
  void Emit(const std::string& event, const utils::Message& payload);
  void _sendData(const std::string& event, const utils::Message& args = utils::Message::object());
  std::shared_ptr<gtp::GTPClient> Engine() const;

  // Waiting (game.cpp)
  // Waits `seconds` (of options_.second each); false when the play client shuts down meanwhile.
  bool Pause(int64_t seconds);
  template <typename Predicate>
  bool WaitUntil(Predicate ready);
  void Notify();
  void SetRoom(const std::string& room);

  // Events (events.cpp)
  void listen(socketio::Connection& connection, const std::shared_ptr<LinkState>& link);
  void OnInit(const utils::Message& payload);
  void OnNotice(const socketio::Texts& payload);
  void OnWaiting(const utils::Message& payload);
  void OnAreaScoring(const utils::Message& payload);
  void OnUserInfo(const utils::Message& payload);

  // Game state (sync.cpp)
  void checkStatus(const utils::Message& info, bool full);
  void SetUp();
  void ReplayInto(const std::shared_ptr<gtp::GTPClient>& engine);
  void SetClock(gtp::GTPClient& engine);
  void StartFirstMove();

  // Moves (moves.cpp)
  void OnMove(const utils::Message& payload);
  void GenMove(Clock::time_point start);
  bool RecoverEngine(const std::string& room);
  bool RestartEngine(const std::string& room);
  std::optional<sgf::Stone> ChooseMove(std::string& answer, int32_t color);
  int64_t ColourToMove() const;
  int64_t MoveNumber() const;
  void ForcedCount(const std::string& room);

  // Lobby (lobby.cpp)
  void RunMatching(std::stop_token stop);

  const GameOptions options_;
  config::ConfigStore& config_;
  user::Session& session_;
  std::stop_source stop_;

  // Wakes the waits for the first connection and for a lost one (isConnection, isOpen); every
  // wait also ends on shutdown.
  mutable std::mutex state_mutex_;
  std::condition_variable_any state_changed_;

  mutable std::mutex room_mutex_;
  std::string room_ = "0";
  std::atomic<int64_t> matchKey_{2};
  std::atomic<bool> isConnection_{false};
  std::atomic<bool> isLogin_{false};
  std::atomic<bool> isMove_{false};
  std::atomic<bool> autoAccept_{false};
  std::atomic<bool> autoMatch_{false};
  std::atomic<bool> isOpen_{false};

  // playLock: held by every step that talks to the engine or changes the record.
  std::mutex playLock_;
  std::unique_ptr<sgf::Kifu> sgfTool_;
  // The engine whose board holds the game of sgfTool_; another engine is brought up to date by
  // a replay before it is asked for a move.
  std::weak_ptr<gtp::GTPClient> synced_engine_;
  // Engines in a row that ended soon after starting, and whether restarts are slowed down.
  int quick_deaths_ = 0;
  bool restarts_slowed_ = false;

  mutable std::mutex engine_mutex_;
  std::shared_ptr<gtp::GTPClient> gtp_;
  Clock::time_point engine_started_;

  mutable std::mutex client_mutex_;
  std::unique_ptr<Link> client_;
  std::vector<std::unique_ptr<Link>> retired_;

  std::once_flag matching_started_;
  // Tasks of the play client itself, joined first on destruction.
  std::jthread watcher_;
  std::jthread matcher_;
};

/// Creates the play client: starts the configured engine, then dials `url`. The first error of
/// the two is returned, with no play client.
utils::Result<std::unique_ptr<Game>> NewGame(const std::string& url, config::ConfigStore& config,
                                             user::Session& session, GameOptions options = {});

/// The "ws://" connection URL for the real-time server named by `url`: its host, and its port
/// (80 when it has none, or one that is not a number, or 0). Scheme and path are not consulted.
utils::Result<std::string> ConnectionUrlFor(const std::string& url);

}  // namespace orvex::rtgame
