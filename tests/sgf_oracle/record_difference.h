#pragma once

// Compares two game records field by field, the whole tree included, for the tests that hold one
// reader to another.

#include <string>

#include "go/kifu.h"

namespace orvex::sgf::oracle {

/// The first difference between `a` and `b` as one line naming the field (and the node, by its
/// path of child indices from the root), or "" when they are equal in every field: settings,
/// counts, the text, the board at the current node, and each node's move, setup stones, other
/// properties, selected child, parent link and whether it is the current node. Komi is compared
/// bit for bit.
std::string RecordDifference(const Kifu& a, const Kifu& b);

}  // namespace orvex::sgf::oracle
