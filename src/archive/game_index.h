#pragma once

// The index of saved games: one JSON object per line, one line per game, oldest first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/finished_game.h"
#include "utils/json_text.h"
#include "utils/result.h"

namespace orvex::archive {

/// One line of the index.
struct IndexEntry {
  std::string room;
  /// The start of the game in UTC, "2026-12-15T20:31:00Z".
  std::string date;
  std::string black;
  std::string white;
  /// The colour our engine played, "B" or "W".
  std::string colour;
  std::string opponent;
  std::string result;
  int64_t moves = 0;
  int64_t seconds = 0;
  /// EndingName of how the game ended.
  std::string ended;
  /// The record's file name inside the games folder.
  std::string file;
  /// The board size; lines written before it was kept lack it.
  std::optional<int64_t> board_size;
  /// The engine's command line, when it was known; lines written before it was kept lack it.
  std::optional<std::string> engine;
  /// GivenUpByName of who gave the game up for the bot, only when the watchdog or the resign
  /// policy did.
  std::optional<std::string> given_up_by;
  /// What the engine thought, only for a game with analysed moves; a line without it is written
  /// exactly as before there was one.
  std::optional<AnalysisSummary> analysis;

  bool operator==(const IndexEntry&) const = default;
};

/// The index entry of `game`, whose record is saved as `file`.
IndexEntry EntryFor(const FinishedGame& game, const std::string& file);

/// The entry as a JSON object, members in the order of the fields above; "board_size", "engine",
/// "given_up_by" and "analysis" only when the entry has them.
utils::OrderedJson EntryJson(const IndexEntry& entry);

/// The entry as one index line, line feed included.
std::string IndexLine(const IndexEntry& entry);

/// The entries of an index text in file order. A line that is not a whole entry (the torn last
/// line of an interrupted append) is skipped.
std::vector<IndexEntry> ParseIndex(std::string_view text);

/// Adds `line` at the end of the file at `path`, creating it, in one write with O_APPEND and
/// flushed to disk. When the file does not end with a line feed (a torn line), one is written
/// first, so the new line stays whole.
utils::Status AppendLine(const std::string& path, std::string_view line);

}  // namespace orvex::archive
