#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtgame/game_state.h"

namespace orvex::rtgame {

/// Rows of text cells laid out for the console: every column as wide as its widest cell in
/// display width (East Asian wide characters count two), cells left-aligned and padded with
/// spaces (the last cell of a row too), one tab between cells, one line feed after every row.
/// A row shorter than others simply has fewer cells. Nothing is wrapped or cut.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows);

/// Columns a text takes on a terminal; a byte that is not valid UTF-8 counts as one column.
size_t DisplayWidth(std::string_view text);

/// The game information table printed when a game is synchronised.
std::string GameInfoTable(const GameInfoText& info);

}  // namespace orvex::rtgame
