#include "archive/finished_game.h"

namespace orvex::archive {

std::string_view EndingName(Ending ending) {
  switch (ending) {
    case Ending::kResignation:
      return "resign";
    case Ending::kCount:
      return "count";
    case Ending::kTime:
      return "time";
    case Ending::kOpponentLeft:
      return "left";
  }
  return "unknown";
}

}  // namespace orvex::archive
