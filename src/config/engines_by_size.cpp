#include <charconv>

#include "config/config.h"

namespace orvex::config {

std::optional<int64_t> ParseBoardSizeKey(std::string_view text) {
  int64_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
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
  auto found = config.EnginesBySize.find(board_size);
  return found == config.EnginesBySize.end() ? config.GTPPath : found->second;
}

}  // namespace orvex::config
