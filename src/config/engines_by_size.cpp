/*
 * Reads and describes board sizes, and picks the engine command for one.
 */
#include <charconv>

#include "config/config.h"

namespace orvex::config {

std::optional<int64_t> ParseBoardSizeKey(std::string_view text) {
  int64_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // from_chars stops at the first character that does not fit, so "19x" yields 19 with `end` short
  // of the text's end; an empty text yields an error.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (size < kSmallestBoardSize || size > kLargestBoardSize) return std::nullopt;
  return size;
}

std::string BoardSizeRange() {
  return "a board size from " + std::to_string(kSmallestBoardSize) + " to " +
         std::to_string(kLargestBoardSize);
}

const std::string& EngineCommandFor(const Config& config, int64_t board_size) {
  return EngineCommandFor(config.GTPPath, config.EnginesBySize, board_size);
}

const std::string& EngineCommandFor(const std::string& gtp_command,
                                    const EnginesByBoardSize& engines, int64_t board_size) {
  auto found = engines.find(board_size);
  // The result refers into the arguments, so they must outlive it and the map entry must stay in
  // place.
  return found == engines.end() ? gtp_command : found->second;
}

}  // namespace orvex::config
