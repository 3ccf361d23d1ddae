#include "rtgame/core/analysis_chat.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>

namespace orvex::rtgame::core {

namespace {

// Enough of the expected line to say where the game is going, short enough for one chat line.
constexpr size_t kLineMoves = 5;

}  // namespace

std::string AnalysisChatLine(const gtp::Analysis& analysis) {
  std::string text = "Orvex: " + gtp::JudgementText(analysis);
  const std::span<const std::string> line(analysis.pv.data(),
                                          std::min(analysis.pv.size(), kLineMoves));
  if (!line.empty()) text += fmt::format(", expects {}", fmt::join(line, " "));
  return text;
}

std::optional<std::string> AnalysisChat::LineFor(const gtp::Analysis& analysis,
                                                 Clock::duration interval, Clock::time_point now) {
  if (interval <= Clock::duration::zero()) return std::nullopt;
  if (last_line_ && now - *last_line_ < interval) return std::nullopt;
  last_line_ = now;
  return AnalysisChatLine(analysis);
}

}  // namespace orvex::rtgame::core
