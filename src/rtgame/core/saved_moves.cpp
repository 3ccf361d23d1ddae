/*
 * Filters a game's record for saving, dropping the client's own passes and pairing each kept move
 * with its comment.
 */
#include "rtgame/core/saved_moves.h"

namespace orvex::rtgame::core {

bool IsOwnPass(const sgf::Stone& move, std::optional<sgf::Colour> role) {
  // Without a known role no pass counts as the client's own.
  return role && move.C == role && move.X == -1 && move.Y == -1;
}

SavedMoves MovesToSave(const std::vector<sgf::Stone>& record,
                       const std::map<int64_t, gtp::Analysis>& analyses,
                       std::optional<sgf::Colour> role) {
  SavedMoves saved;
  for (size_t i = 0; i < record.size(); ++i) {
    const sgf::Stone& move = record[i];
    if (IsOwnPass(move, role)) continue;
    saved.moves.push_back(move);
    // Numbers come from the full record, dropped passes included: index 4 is move 5.
    const auto analysis = analyses.find(static_cast<int64_t>(i) + 1);
    if (analysis == analyses.end()) {
      // The empty comment keeps `comments` in step with `moves`; `analyses` gets no entry and may
      // be shorter.
      saved.comments.emplace_back();
      continue;
    }
    saved.comments.push_back(gtp::AnalysisText(analysis->second));
    saved.analyses.push_back(analysis->second);
  }
  return saved;
}

}  // namespace orvex::rtgame::core
