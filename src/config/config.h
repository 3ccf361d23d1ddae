#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/result.h"

namespace orvex::config {

/// Whether an "auto" number of ./config.json turns the automatic login on: only 1 does.
constexpr bool AutoLoginOfNumber(int64_t number) { return number == 1; }
/// The "auto" number written for the automatic login: 1 on, 0 off.
constexpr int64_t AutoLoginNumber(bool on) { return on ? 1 : 0; }

/// The account as ./config.json holds it; what a login yields lives in user::Session.
struct User {
  std::string Account;
  std::string Password;
  /// Log the account in automatically ("auto" 1 in the file).
  bool Auto = false;

  bool operator==(const User&) const = default;
};

/// How games are found from the lobby; each value is the "mode" number ./config.json holds for it.
enum class MatchMode : int64_t {
  kClosed = 0,  ///< neither: no match is asked for and no invitation accepted by itself
  kMatch = 1,   ///< ask the server for an automatic match
  kAccept = 2,  ///< accept the invitations that pass the filter
};

/// The mode of a "mode" number: 1 matching, 2 accepting invitations, any other number neither.
constexpr MatchMode MatchModeOfNumber(int64_t number) {
  if (number == 1) return MatchMode::kMatch;
  if (number == 2) return MatchMode::kAccept;
  return MatchMode::kClosed;
}
/// The "mode" number written for a mode.
constexpr int64_t MatchModeNumber(MatchMode mode) { return static_cast<int64_t>(mode); }

/// The rules by which games are sought and invitations accepted.
struct GameConfig {
  MatchMode Flag = MatchMode::kMatch;
  int64_t MatchKey = 2;
  double AcceptSection = 300;
  /// Absent when the file says null; written back as null then.
  std::optional<std::vector<std::string>> AcceptBlack = std::vector<std::string>{};
  int64_t MainTime = -1;
  int64_t AcceptHandicap = 0;
  int64_t ByoYomiTime = -1;

  bool operator==(const GameConfig&) const = default;
};

/// How a game ends when the engine ran out of time and no time is left to ask it again.
enum class EngineTimeoutAction {
  kResign,  ///< "resign": give the game up
  kCount,   ///< "count": end it by counting the board
};

/// The action a settings text names ("resign" or "count"); none for any other text.
std::optional<EngineTimeoutAction> EngineTimeoutActionNamed(std::string_view name);

/// The settings text of an action.
std::string_view NameOf(EngineTimeoutAction action);

/// The texts that name an action, for error messages: "resign" or "count", quoted.
std::string EngineTimeoutActionChoices();

/// The longest move deadline, in seconds, of a file that sets none.
inline constexpr int64_t kDefaultMoveDeadlineCap = 300;

/// How long an engine may load before it answers its first command, in seconds, when the file
/// does not say: long enough for a neural-network engine that tunes itself on its first start.
inline constexpr int64_t kDefaultEngineStartDeadline = 600;

/// Whether a move deadline cap in seconds is one the play client can use: one second to a day.
/// The engine start deadline takes the same range.
bool IsUsableMoveDeadlineCap(int64_t seconds);

/// The usable caps, for error messages: "from 1 to 86400 seconds".
std::string MoveDeadlineCapRange();

/// The folder of saved games unless the file names another; a file that keeps it omits the key.
inline constexpr char kDefaultGamesDir[] = "games";

/// How long a stop waits for the game in progress when config.json does not say.
constexpr int64_t kDefaultDrainLimitMinutes = 30;

/// The smallest and largest board sizes an engine command line can be given for.
inline constexpr int64_t kSmallestBoardSize = 2;
inline constexpr int64_t kLargestBoardSize = 25;

/// Board sizes each played by an engine of its own, and the command line of that engine.
using EnginesByBoardSize = std::map<int64_t, std::string>;

/// The map key text of a board size ("19"); none unless it is a decimal number of a size from
/// kSmallestBoardSize to kLargestBoardSize.
std::optional<int64_t> ParseBoardSizeKey(std::string_view text);

/// The usable board sizes, for error messages: "a board size from 2 to 25".
std::string BoardSizeRange();

/// What the engine's analysis is used for; every key is optional and off when absent.
struct AnalysisSettings {
  /// Hundredths of a second between the engine's analysis reports while it thinks about a move
  /// ("analysis_interval", 0 to 6000); 0: the engine is asked with plain "genmove".
  int64_t Interval = 0;
  /// The game is resigned once the engine's win rate for the bot has been below this (0 to 1,
  /// "resign_below_win_rate") ...
  double ResignBelowWinRate = 0;
  /// ... for this many of the bot's moves in a row ("resign_after_moves", at least 1) ...
  int64_t ResignAfterMoves = 3;
  /// ... and the move to be played has at least this number ("resign_not_before_move"). A win
  /// rate of 0 turns the policy off.
  int64_t ResignNotBeforeMove = 0;
  /// The least number of seconds between two lines of the engine's view in the game's chat
  /// ("analysis_chat_interval", 0 or 10 to 3600); 0: no such line.
  int64_t ChatInterval = 0;

  bool operator==(const AnalysisSettings&) const = default;
};

/// The root record of ./config.json. Default-constructed, it is the default configuration.
struct Config {
  config::User User;
  std::string GTPPath;
  config::GameConfig Game;
  std::string Welcome;
  /// The longest a "genmove" may take, in seconds ("move_deadline_cap"); written to the file only
  /// when it is not the default, so the default file stays as it always was.
  int64_t MoveDeadlineCap = kDefaultMoveDeadlineCap;
  /// What happens when the engine ran out of time ("on_engine_timeout"); written only when it is
  /// not the default.
  EngineTimeoutAction OnEngineTimeout = EngineTimeoutAction::kResign;
  /// How long the engine may load before it answers its first command, in seconds
  /// ("engine_start_deadline"); written only when it is not the default.
  int64_t EngineStartDeadline = kDefaultEngineStartDeadline;

  /// Where finished games are saved, relative to the working directory (that of ./config.json).
  std::string GamesDir = kDefaultGamesDir;

  /// Minutes a stop waits for the game in progress before it abandons it; 0 abandons it at once,
  /// a negative value waits for ever. Optional in the file: written only when not the default.
  int64_t DrainLimit = kDefaultDrainLimitMinutes;

  /// Where the read-only pages (live page, status, metrics, saved games) listen, "host:port", even
  /// when the web centre is off; empty: they are served by the web centre alone. Optional.
  std::string WatchAddress;

  /// A file holding the account's password, for a config.json that holds no secret; empty: none.
  /// Optional.
  std::string PasswordFile;

  /// Engines for some board sizes ("engines_by_board_size"); a game of any other size is played
  /// by the "gtp" engine. Optional: written only when it names an engine.
  EnginesByBoardSize EnginesBySize;

  /// The engine's analysis: asked for, shown and used to resign. Optional keys.
  AnalysisSettings Analysis;

  /// Whether the engine is told the game's komi (and, when it knows them, the platform's rules)
  /// even with analysis and the resign policy off ("engine_komi"). Optional.
  bool EngineKomi = false;

  bool operator==(const Config&) const = default;
};

/// Whether the engine is told the game's komi: its judgement is shown or acted on (analysis, the
/// resign policy), or the operator asks for it ("engine_komi"). Otherwise the engine keeps its own.
bool TellsEngineKomi(const Config& config);

/// The command line of the engine that plays a game of `board_size`: the one given for that size,
/// otherwise the "gtp" line.
const std::string& EngineCommandFor(const Config& config, int64_t board_size);
/// The same, from the "gtp" line and the engines given for some board sizes.
const std::string& EngineCommandFor(const std::string& gtp_command,
                                    const EnginesByBoardSize& engines, int64_t board_size);

/// An address to listen on.
struct ListenAddress {
  std::string host;  ///< a name or an IP address; an IPv6 address without its brackets
  int port = 0;      ///< 1 to 65535

  bool operator==(const ListenAddress&) const = default;
};

/// Reads "host:port" ("[v6 address]:port" for IPv6); none unless both parts are there and the
/// port is a decimal number from 1 to 65535.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

/// Reads and decodes `path` (./config.json when empty).
utils::Result<Config> ReadConfig(const std::string& path);

/// Writes `config` to ./config.json, whatever path it was read from.
utils::Status Save(const Config& config);

}  // namespace orvex::config
