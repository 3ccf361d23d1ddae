#pragma once

#include <string>

#include "archive/finished_game.h"

namespace orvex::archive {

/// The game as one SGF game without variations: size, komi, handicap and its stones, date,
/// players, result and every move, passes written as [tt].
std::string GameRecordSgf(const FinishedGame& game);

/// The name of the game's record file: its start in UTC and its room, for example
/// "20261215-203100-room-8812.sgf". Characters of the room other than letters, digits, "-" and
/// "_" become "_", so the name never leaves the games folder.
std::string RecordFileName(const FinishedGame& game);

}  // namespace orvex::archive
