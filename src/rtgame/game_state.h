#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "go/colour.h"
#include "go/point.h"
#include "platform/info_map.h"
#include "rtgame/seat/move_deadline.h"

namespace orvex::rtgame {

/// Where a game stands, from the server's "status": 0 or 1 not started, 2 being played, 3
/// finished; other values name no state the play client acts on.
enum class GameStatus { kNotStarted, kPlaying, kFinished, kOther };

GameStatus StatusOf(int64_t status);

/// The game in progress as the play client acts on it: the server's game information ("init",
/// "update_game", the update inside "area_scoring") read once, after each merge, through the
/// getters of the information map (a missing key reads as 0 or empty text).
struct GameState {
  GameStatus status = GameStatus::kNotStarted;
  /// The play client's colour and the colour to move; none when the server names neither.
  std::optional<sgf::Colour> role;
  std::optional<sgf::Colour> cur_color;
  /// Moves played so far, as the server counts them.
  int64_t hands_count = 0;
  int64_t board_size = 0;
  /// Black's main time (also the engine's), the byo-yomi period and the number of periods.
  int64_t black_read_time = 0;
  int64_t read_sec_time = 0;
  int64_t read_sec_limit = 0;
  /// The clocks as the server last reported them: main time left and byo-yomi periods left.
  int64_t white_read_time = 0;
  int64_t black_periods_left = 0;
  int64_t white_periods_left = 0;
  double komi = 0;
  /// Whether the information gives a komi at all (komi reads 0 when it does not).
  bool komi_given = false;
  /// The winner once the game is finished; none when neither won.
  std::optional<sgf::Colour> result;
  /// When the platform started the game, in seconds since the epoch; 0 when it does not say.
  int64_t start_time = 0;
  /// The play client's own clock, with the fields the information lacks left empty.
  ClockReading own_clock;
  /// Whether the server marks black or white as away.
  bool black_is_off = false;
  bool white_is_off = false;
  std::string black_name;
  std::string white_name;
  std::string result_desc;
  /// The game so far in SGF.
  std::string sgf;

  /// It is the play client's turn in a game being played.
  bool OurTurn() const { return role == cur_color && status == GameStatus::kPlaying; }
  /// The server marks the play client's own colour as away.
  bool WeAreAway() const {
    return (role == sgf::Colour::kBlack && black_is_off) ||
           (role == sgf::Colour::kWhite && white_is_off);
  }
  /// The play client's name in this game: white's when it plays white, black's otherwise.
  const std::string& OurName() const {
    return OwnColour() == sgf::Colour::kWhite ? white_name : black_name;
  }
  /// The play client's colour and the colour to move, black unless the server says white.
  sgf::Colour OwnColour() const;
  sgf::Colour ToMove() const;
};

/// Reads the game state out of the game information.
GameState ReadGameState(const platform::InfoMap& info);

/// Marks `colour` as the colour to move in the game information, as the server would after the
/// other colour's move.
void SetColourToMove(platform::InfoMap& info, sgf::Colour colour);

/// The game information as the console table shows it: each field as text, the way the server
/// sent it (a number in its shortest form, empty when missing), and the status and byo-yomi flags
/// as the game state reads them.
struct GameInfoText {
  GameStatus status = GameStatus::kNotStarted;
  std::string hall;
  std::string room;
  std::string komi;
  std::string handicap;
  std::string board_size;
  std::string read_sec_time;
  std::string read_sec_limit;
  std::string result_desc;
  std::string hands_count;
  /// Each colour's name, main time left and byo-yomi periods left; whether it is in byo-yomi.
  std::string black_name;
  std::string black_read_time;
  std::string black_periods_left;
  bool black_is_read_sec = false;
  std::string white_name;
  std::string white_read_time;
  std::string white_periods_left;
  bool white_is_read_sec = false;
};

/// Reads the fields of the game information table out of the game information.
GameInfoText ReadGameInfoText(const platform::InfoMap& info);

/// A "move" event: its colour ("c"), its point as the server sent it ("x", "y", -1 and -1 for a
/// pass) and its number ("mcnt", 0 when absent).
struct MoveEvent {
  sgf::Colour colour = sgf::Colour::kBlack;
  double x = 0;
  double y = 0;
  int64_t number = 0;

  /// The move as the record takes it: the coordinates truncated toward zero.
  sgf::Stone Stone() const;
  /// The engine's vertex of the move on a board of `board_size` lines, or "pass".
  std::string Vertex(int64_t board_size) const;
};

/// The move of a "move" event; none without a "move" object holding numeric "x" and "y" and a
/// colour code in "c".
std::optional<MoveEvent> ReadMoveEvent(const utils::Message& payload);

/// The room a "waiting" event sends the play client to; none unless "room" is a number.
std::optional<std::string> ReadWaitingRoom(const utils::Message& payload);

/// The count of an "area_scoring" counting request ("type" 1): "cn" of its "rule", positive when
/// black is ahead. None for any other payload.
std::optional<double> ReadCountingRequest(const utils::Message& payload);

/// The game information an "init" event brings into a room ("game_info"); null unless it is an
/// object with at least one member. It points into `payload`.
const utils::Json* ReadInitGameInfo(const utils::Message& payload);

/// The update of the game information an "area_scoring" event carries ("update_game"); null
/// without one. It points into `payload`.
const utils::Json* ReadScoringUpdate(const utils::Message& payload);

/// Why the real-time server refused the login token ("message" of "unauthorized"); empty unless
/// it is text.
std::string ReadRefusalMessage(const utils::Message& payload);

/// A game of the account's list: its room and where it stands.
struct ListedGame {
  std::string room;
  GameStatus status = GameStatus::kNotStarted;
};
ListedGame ReadListedGame(const utils::Json& entry);

/// Who the real-time server says the play client is logged in as ("userinfo"): "user_name" and
/// "user_id", each as text, empty when absent.
struct AccountInfo {
  std::string name;
  std::string id;
};
AccountInfo ReadAccountInfo(const utils::Message& payload);

}  // namespace orvex::rtgame
