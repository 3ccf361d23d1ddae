/*
 * Chooses between an analysing move command and plain genmove, then puts either answer into one
 * MoveReply, whose analysis stays empty on the plain path; an error from the client is returned as
 * it came.
 */
#include "gtp/move_request.h"

namespace orvex::gtp {

std::optional<AnalysisDialect> AnalysisDialectOf(GTPClient& engine) {
  for (AnalysisDialect dialect : {AnalysisDialect::kKataGo, AnalysisDialect::kLeelaZero}) {
    if (engine.KnowCommandRemembered(AnalyzeCommandName(dialect))) return dialect;
  }
  return std::nullopt;
}

utils::Result<MoveReply> AskForMove(GTPClient& engine, sgf::Colour color, int64_t interval_centis,
                                    GTPConnection::Timeout timeout) {
  // `timeout` is not passed to this lookup; it goes only to the move request below.
  const std::optional<AnalysisDialect> dialect =
      interval_centis > 0 ? AnalysisDialectOf(engine) : std::nullopt;
  if (!dialect) {
    auto move = engine.GenMove(color, timeout);
    if (!move) return move.error();
    return MoveReply{.text = *move, .analysis = std::nullopt};
  }
  auto analyzed = engine.GenMoveAnalyzed(color, *dialect, interval_centis, timeout);
  if (!analyzed) return analyzed.error();
  return MoveReply{.text = analyzed->move, .analysis = analyzed->analysis};
}

}  // namespace orvex::gtp
