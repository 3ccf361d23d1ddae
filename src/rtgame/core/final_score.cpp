/*
 * Turns the sign of a count into the verdict: 3.5 gives 1, -0.5 gives -1.
 */
#include "rtgame/core/final_score.h"

namespace orvex::rtgame::core {

utils::Message FinalScoreFor(double cn) {
  if (cn > 0) return {{"result", 1}, {"result_desc", "强制数子-黑胜"}};
  if (cn < 0) return {{"result", -1}, {"result_desc", "强制数子-白胜"}};
  return {{"result", 0}, {"result_desc", "强制数子-和棋"}};
}

}  // namespace orvex::rtgame::core
