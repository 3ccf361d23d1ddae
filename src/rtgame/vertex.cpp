/*
 * Turns a record point into engine text; on 19 lines, Y 0 gives row 19 and Y 18 row 1.
 */
#include "rtgame/vertex.h"

namespace orvex::rtgame {

std::string Vertex(const sgf::Stone& point, int32_t size) {
  if (point.X == -1 || point.Y == -1) return "pass";
  return sgf::IntToAIChar(point.X) + std::to_string(int64_t{size} - point.Y);
}

}  // namespace orvex::rtgame
