#pragma once

// The record reader as first built: five regular expressions (RE2, leftmost-first, linear time)
// cut the text into pieces, properties and values. The tests and benchmarks hold the program's
// hand-written reader to it: both must build the same record from any text.

#include <string_view>

#include "go/kifu.h"

namespace orvex::sgf::oracle {

/// Reads an SGF game into a record exactly as sgf::ParseSgf does, by the patterns.
Kifu ParseSgfByPatterns(std::string_view text);

}  // namespace orvex::sgf::oracle
