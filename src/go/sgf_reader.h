#pragma once

#include <string_view>

#include "go/kifu.h"

namespace orvex::sgf {

/// Reads an SGF game into a record (not yet positioned: call GoTo or Last). Keeps the moves
/// (B, W), setup stones (AB, AW), board size (SZ), komi (KM) and handicap (HA); drops every other
/// property. Never fails: text the grammar does not match is skipped, unreadable numbers keep
/// their defaults (19, 7.5, 0), a ")" without a matching "(" and a move or setup value of one
/// character are skipped. Bytes are read as Latin-1, so a value with invalid UTF-8 is read whole.
Kifu ParseSgf(std::string_view text);

/// ParseSgf that also keeps every property's values, as written (escapes in place), in the
/// Info of its node: for readers that show a saved game (players, result, comments).
Kifu ParseSgfKeepingInfo(std::string_view text);

}  // namespace orvex::sgf
