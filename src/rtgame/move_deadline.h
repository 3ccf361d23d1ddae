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

/// What "time_left" tells the engine: the seconds left in the clock's current stage, and the
/// byo-yomi periods left (0 while in main time).
struct StageLeft {
  int64_t seconds = 0;
  int64_t periods = 0;

  bool operator==(const StageLeft&) const = default;
};

/// The current stage of `clock`, `spent` after it was read: the main time while some is left,
/// then one whole period and the periods left. None unless the clock gives the main time left and
/// the periods left, and, once in byo-yomi, the period's length.
std::optional<StageLeft> TimeLeftInStage(const ClockReading& clock,
                                         std::chrono::milliseconds spent);

}  // namespace orvex::rtgame
