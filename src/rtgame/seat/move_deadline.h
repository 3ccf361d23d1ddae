#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvex::rtgame {

/// How long set-up, replay and "play" commands may take: they need no thinking.
inline constexpr std::chrono::seconds kShortCommandDeadline{10};

/// The least time kept back from a move deadline for the move to reach the server.
inline constexpr std::chrono::seconds kNetworkMargin{2};

/// The clock of the game in progress for the play client's own colour, as the server's game
/// information last reported it. A field the information lacks or cannot give as a number is
/// empty. The fields come from these game-information keys:
///   main_time_left  "blackReadTime" or "whiteReadTime" (the own colour's): main time left;
///   periods_left    "blackReadSecLimit" or "whiteReadSecLimit" (the own colour's): byo-yomi
///                   periods left;
///   period_length   "readSecTime": the length of one byo-yomi period.
/// Together they say how long the engine may think before its side loses time it cannot get
/// back: a move made within a period keeps that period.
struct ClockReading {
  std::optional<std::chrono::milliseconds> main_time_left;
  std::optional<int64_t> periods_left;
  std::optional<std::chrono::milliseconds> period_length;
};

/// The settings a move deadline depends on.
struct DeadlineSettings {
  /// The configured main time ("main_time"); zero or negative: none.
  std::chrono::seconds main_time{-1};
  /// The configured longest deadline ("move_deadline_cap").
  std::chrono::seconds cap;
  /// Time kept back for the network; a smaller one than kNetworkMargin is raised to it.
  std::chrono::milliseconds network_margin = kNetworkMargin;
};

/// How long a "genmove" may take: the main time left plus one byo-yomi period (while the colour
/// has one) as `clock` reports it; when the clock gives no time, the configured main time; in
/// either case less the network margin and less `spent`, the time used on the move since the
/// clock was read, and at most the cap, never below zero. Zero means no time is left to ask the
/// engine. When neither the clock nor the settings give a time, the cap alone.
std::chrono::milliseconds MoveDeadline(const ClockReading& clock, const DeadlineSettings& settings,
                                       std::chrono::milliseconds spent = {});

/// A move whose engine hung is asked for again of a new engine. The second try needs time for
/// that engine to load (its own measured load time), for the game to be replayed into it, and
/// then to think: the least thinking time is kShortestRetry, or the cap when that is shorter.
inline constexpr std::chrono::seconds kShortestRetry{5};
/// What replaying a whole game into a new engine is allowed to take.
inline constexpr std::chrono::seconds kReplayAllowance{2};

/// The time a new engine needs before it can think: its load time and the replay.
struct RetryCost {
  std::chrono::milliseconds load_time{0};
  std::chrono::milliseconds replay = kReplayAllowance;
};

/// Everything the clock has left for the move, `spent` after it was read: the main time left and
/// every byo-yomi period left (one, when the number left is not known), less the network margin
/// and `spent`, never below zero. When the clock shows no time, the configured main time instead;
/// none when that is not set either.
std::optional<std::chrono::milliseconds> TimeBudget(const ClockReading& clock,
                                                    const DeadlineSettings& settings,
                                                    std::chrono::milliseconds spent);

/// The deadline of a move's first try: MoveDeadline, cut short where needed so that a second try
/// (`retry`, then a byo-yomi period's thinking, or kShortestRetry's without periods) still fits in
/// the TimeBudget. When even the shortened first try would get less thinking time than that
/// second one, no second try is planned for: the first try is the last, and gets LastTryDeadline.
std::chrono::milliseconds FirstTryDeadline(const ClockReading& clock,
                                           const DeadlineSettings& settings,
                                           std::chrono::milliseconds spent, const RetryCost& retry);

/// The deadline of a move's last try: the whole TimeBudget, at most the cap; the cap alone when
/// there is no budget.
std::chrono::milliseconds LastTryDeadline(const ClockReading& clock,
                                          const DeadlineSettings& settings,
                                          std::chrono::milliseconds spent);

/// Whether a second try still fits, `spent` after the clock was read: a new engine can load,
/// replay the game and think for the least thinking time within the TimeBudget. Always true when
/// there is no budget (the cap alone bounds each try then).
bool RetryFits(const ClockReading& clock, const DeadlineSettings& settings,
               std::chrono::milliseconds spent, const RetryCost& retry);

/// What "time_left" tells the engine: the seconds left in the clock's current stage, and the
/// byo-yomi periods left (0 while in main time).
struct StageLeft {
  int64_t seconds = 0;
  int64_t periods = 0;

  bool operator==(const StageLeft&) const = default;
};

/// The least time a move's deadline leaves beyond what the engine is told it may use.
inline constexpr std::chrono::seconds kToldTimeMargin{1};

/// What "time_left" tells the engine, `spent` after `clock` was read, for a move whose deadline is
/// `deadline`; `settings_period` is the byo-yomi period its time settings gave. It agrees with
/// those settings and never lets an engine that spends all it is told run past the deadline
/// (it is told at most the deadline less kToldTimeMargin):
///   in main time, the main time left less the network margin, the periods left as 0; an engine
///   may think into its first period after that, so the settings' period counts against the
///   deadline too while the colour has periods;
///   in byo-yomi, the settings' period, less the whole seconds `spent`, and the periods left. A
///   period of 5 s or less has settings of 0 s (nothing to think with) or the whole period (more
///   than the deadline allows): the engine is told what the deadline allows instead.
/// None unless the clock gives the main time left and the periods left, and, once in byo-yomi,
/// the period's length.
std::optional<StageLeft> TimeLeftToTell(const ClockReading& clock,
                                        std::chrono::seconds settings_period,
                                        std::chrono::milliseconds deadline,
                                        std::chrono::milliseconds spent);

}  // namespace orvex::rtgame
