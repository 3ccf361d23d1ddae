#pragma once

// The moves of a finished game as the archive keeps them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "go/colour.h"
#include "go/point.h"
#include "gtp/analysis.h"

namespace orvex::rtgame::core {

/// A pass of the play client's own (`role`, its colour): it reaches the server as a count, never
/// as a move.
bool IsOwnPass(const sgf::Stone& move, std::optional<sgf::Colour> role);

/// The moves to save, each with its comment (empty for a move the engine did not analyse), and
/// the engine's analyses of the saved moves in the order played.
struct SavedMoves {
  std::vector<sgf::Stone> moves;
  std::vector<std::string> comments;
  std::vector<gtp::Analysis> analyses;
};

/// The record's moves, each with the engine's analysis as its comment (`analyses` by move number
/// from 1), less the play client's own passes: a pass of the engine reaches the server as a count,
/// never as a move, so the game the platform keeps has none of them.
SavedMoves MovesToSave(const std::vector<sgf::Stone>& record,
                       const std::map<int64_t, gtp::Analysis>& analyses,
                       std::optional<sgf::Colour> role);

}  // namespace orvex::rtgame::core
