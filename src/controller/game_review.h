#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "archive/game_index.h"
#include "utils/json_text.h"
#include "utils/result.h"

namespace orvex::controller {

/// The largest record a review reads; larger ones are only downloaded.
inline constexpr size_t kMaxReviewBytes = size_t{1} << 20;
/// The most moves a review replays.
inline constexpr size_t kMaxReviewMoves = 2000;

/// A saved game made ready for the review page: its facts (size, komi, players, result), the board
/// before the first move and after every move, top row first as status::BoardRows writes it, and
/// each move with its comment and, when the comment holds the engine's view, that view. `entry`
/// (the game's index line) adds the colour the bot played and how the game ended.
///
/// Fails, with a message for people, on a text that is not a game record, on a board size the
/// page cannot draw, on more than kMaxReviewMoves moves and on a move the board refuses.
utils::Result<utils::OrderedJson> ReviewJson(std::string_view record,
                                             const std::optional<archive::IndexEntry>& entry);

}  // namespace orvex::controller
