/*
 * Finds how a game ended by searching the server's text for known words, and writes winner and
 * ending as a short result.
 */
#include "rtgame/core/game_end.h"

#include <optional>

#include "go/colour.h"

namespace orvex::rtgame::core {

sgf::Ending EndingOf(std::string_view description) {
  // The first match wins, so the order decides for a text holding several of these words.
  if (description.find("中盘") != std::string_view::npos) return sgf::Ending::kResignation;
  if (description.find("超时") != std::string_view::npos) return sgf::Ending::kTime;
  if (description.find("离开") != std::string_view::npos) return sgf::Ending::kOpponentLeft;
  return sgf::Ending::kCount;
}

std::string ResultText(std::optional<sgf::Colour> winner, sgf::Ending ending) {
  if (!winner) return "Void";
  std::string text = std::string(sgf::SgfLetter(*winner)) + '+';
  if (ending == sgf::Ending::kResignation) text += 'R';
  if (ending == sgf::Ending::kTime) text += 'T';
  // Other endings add nothing after the plus sign.
  return text;
}

}  // namespace orvex::rtgame::core
