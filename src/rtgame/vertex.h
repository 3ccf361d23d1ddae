#pragma once

#include <cstdint>
#include <string>

#include "go/point.h"

namespace orvex::rtgame {

/// The engine vertex of a record point on a board of `size` lines: column letter and row number
/// counted from the bottom ("d4"), or "pass" when either coordinate is -1.
std::string Vertex(const sgf::Stone& point, int32_t size);

}  // namespace orvex::rtgame
