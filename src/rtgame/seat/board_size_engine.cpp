/*
 * Chooses the board size to tell an engine and turns a refused size into a log line.
 */
#include "rtgame/seat/board_size_engine.h"

#include <fmt/format.h>

#include "gtp/answer.h"

namespace orvex::rtgame {

int64_t BoardSizeOf(const EngineBoard& board) {
  // A server size of 0 falls back to the record's: board_size 0 with size 19 gives 19.
  return board.board_size > 0 ? board.board_size : board.size;
}

std::optional<std::string> SizeRefusal(const utils::Result<std::string>& answer,
                                       std::string_view command_line, int64_t size) {
  if (answer.ok()) return std::nullopt;
  const std::optional<std::string> words = gtp::RefusalWords(answer.error());
  // An error that carries no refusal words says nothing about the size.
  if (!words) return std::nullopt;
  return fmt::format("the engine \"{}\" refuses board size {} (\"? {}\"): it cannot play this game",
                     command_line, size, *words);
}

}  // namespace orvex::rtgame
