#pragma once

namespace orvex::sgf {

/// How a game ended.
enum class Ending {
  kResignation,
  kCount,
  kTime,
  kOpponentLeft,
};

}  // namespace orvex::sgf
