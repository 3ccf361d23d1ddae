#pragma once

// What a value of a game's property does to the record being read, whichever reader cut the
// value out of the text.

#include <string_view>

#include "go/kifu.h"
#include "go/node.h"

namespace orvex::sgf {

/// Applies one value (brackets and escapes already taken off) of the property `ident` to `node`
/// and `kifu`: each B, W, AB or AW value that names a point or a pass sets the move or adds a
/// setup stone and counts one in NodeCount; the `first` value of SZ, KM and HA sets the size
/// (19 when unreadable), komi (7.5) and handicap (0). Any other property, and one-letter point
/// values, leave no trace. A move value reads "tt" as a pass on the board size known so far.
void ReadPropertyValue(Kifu& kifu, Node& node, std::string_view ident, std::string_view value,
                       bool first);

}  // namespace orvex::sgf
