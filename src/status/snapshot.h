#pragma once

// The parts of the program's state that the status page shows, each published whole by the part
// that owns it.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "archive/finished_game.h"
#include "go/colour.h"
#include "go/point.h"
#include "status/thinking_histogram.h"

namespace orvex::status {

using TimePoint = std::chrono::system_clock::time_point;

/// The link to the real-time server.
struct ConnectionState {
  bool connected = false;
  /// When the link last came up or went down.
  std::optional<TimePoint> since;
  int64_t reconnects = 0;
};

/// The account login: whether the play client holds a session the server accepts.
struct LoginState {
  bool logged_in = false;
  /// When the login was last gained or lost.
  std::optional<TimePoint> since;
};

/// The account logged in and the mode it plays in ("match", "accept", ...).
struct AccountState {
  std::string name;
  std::string mode;
};

/// Where the play client is: the lobby, or a game room.
struct PlaceState {
  bool in_room = false;
  std::string room;
};

/// One player's clock as the server last reported it.
struct PlayerClock {
  double seconds_left = 0;
  int64_t periods_left = 0;
};

/// What the engine reported about the move it chose, from the bot's side: the win rate (0 to 1),
/// the score lead when the engine gives one, its visits and the line it expects.
struct EngineView {
  /// The number of the move in the game (1 for the first).
  int64_t move_number = 0;
  std::string move;
  double win_rate = 0;
  std::optional<double> score_lead;
  int64_t visits = 0;
  std::vector<std::string> pv;
};

/// The game in progress.
struct LiveGame {
  std::string room;
  /// The colour our engine plays.
  sgf::Colour own_colour = sgf::Colour::kBlack;
  std::string black_name;
  std::string white_name;
  int32_t board_size = 19;
  double komi = 7.5;
  /// Every move so far, passes as X = Y = -1; the last one is the move to mark.
  std::vector<sgf::Stone> moves;
  /// The board now, top row first (see BoardRows).
  std::vector<std::string> position;
  sgf::Colour to_move = sgf::Colour::kBlack;
  PlayerClock black_clock;
  PlayerClock white_clock;
  /// Since when the engine has been thinking; empty while it is not.
  std::optional<TimePoint> engine_thinking_since;
  /// The engine's view of its latest move in this game; empty until it reports one.
  std::optional<EngineView> analysis;
};

/// The engine process.
struct EngineState {
  std::string command_line;
  int64_t pid = 0;
  std::optional<TimePoint> started;
  int64_t restarts = 0;
  int64_t deadlines_missed = 0;
  /// Games ended (resigned or counted) because the engine stopped answering within the move
  /// deadline cap, and games resigned by the operator's resign policy.
  int64_t watchdog_endings = 0;
  int64_t policy_resignations = 0;
  std::optional<TimePoint> last_answer;
};

/// What happened since the program started.
struct Counters {
  int64_t games = 0;
  int64_t wins = 0;
  int64_t losses = 0;
  /// Finished games by how they ended, indexed by archive::Ending.
  std::array<int64_t, 4> endings{};
  int64_t disconnects = 0;
};

/// Everything at one moment, as readers get it.
struct Snapshot {
  TimePoint started;
  ConnectionState connection;
  LoginState login;
  AccountState account;
  PlaceState place;
  std::optional<LiveGame> game;
  /// Every view the engine reported in the game in progress, by move number (a move asked for
  /// again keeps its latest view); empty without a game.
  std::vector<EngineView> game_analyses;
  EngineState engine;
  Counters counters;
  ThinkingHistogram thinking;
  /// The most recent log lines, oldest first.
  std::deque<std::string> log;
};

/// The endings in the order of Counters::endings.
inline constexpr archive::Ending kEndings[] = {archive::Ending::kResignation,
                                               archive::Ending::kCount, archive::Ending::kTime,
                                               archive::Ending::kOpponentLeft};

}  // namespace orvex::status
