/*
 * Lays out rows of text as an aligned console table and builds the game information table with it.
 * Alignment goes by terminal columns, not bytes, since names may hold wide characters: a first
 * pass measures the cells, a second writes them padded to their column's widest. GameInfoTable
 * only chooses the cells and leaves the layout to FormatTable.
 */
#include "rtgame/game_table.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>
#include <numeric>

namespace orvex::rtgame {

namespace {

// Works whether char is signed or not: a byte from 0x80 up is either negative or above 0x7f, and
// fails both ways.
bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

// The table is printed at every update of a game, and its cells are nearly always plain ASCII,
// one column per byte: only other text goes through the Unicode tables.
size_t DisplayWidth(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), IsPrintableAscii)) return text.size();
  size_t width = 0;
  auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t code_point = 0;
    utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &code_point);
    // Undecodable bytes give a negative result. Stepping over a single byte keeps the loop moving
    // and finds the next character: 0xff followed by 'A' takes 2 columns.
    if (used <= 0) {
      width += 1;
      used = 1;
    } else {
      width += static_cast<size_t>(std::max(0, utf8proc_charwidth(code_point)));
    }
    bytes += used;
    left -= used;
  }
  return width;
}

std::string FormatTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<size_t>> cell_widths;
  cell_widths.reserve(rows.size());
  std::vector<size_t> widths;
  size_t bytes = 0;
  for (const auto& row : rows) {
    std::vector<size_t>& row_widths = cell_widths.emplace_back();
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t column = 0; column < row.size(); ++column) {
      row_widths.push_back(DisplayWidth(row[column]));
      widths[column] = std::max(widths[column], row_widths.back());
      bytes += row[column].size() + 1;
    }
  }
  std::string text;
  text.reserve(bytes + rows.size() * (std::accumulate(widths.begin(), widths.end(), size_t{0})));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t column = 0; column < rows[r].size(); ++column) {
      if (column > 0) text += '\t';
      text += rows[r][column];
      // Cannot underflow, as the column's maximum includes this cell. In a column 5 wide, "黑A" (4
      // bytes, 3 columns) gets 2 spaces.
      text.append(widths[column] - cell_widths[r][column], ' ');
    }
    text += '\n';
  }
  return text;
}

namespace {

// Any status but these two reads "End", kOther as well as kFinished.
std::string StatusWord(GameStatus status) {
  if (status == GameStatus::kNotStarted) return "Ready";
  if (status == GameStatus::kPlaying) return "Active";
  return "End";
}

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

// The first cell of a colour's row: the colour's name, then its player's.
std::string PlayerCell(sgf::Colour colour, const std::string& name) {
  return fmt::format("{} {}", sgf::DisplayName(colour), name);
}

}  // namespace

// The banner is a cell of the first column, so its 41 + 9 + 41 = 91 characters set that column's
// least width: "Hall" is followed by at least 87 spaces.
std::string GameInfoTable(const GameInfoText& info) {
  const std::string seconds = "(s)";
  const std::string times = "(times)";
  return FormatTable({
      {std::string(41, '=') + "GAME INFO" + std::string(41, '=')},
      {"Hall", info.hall, "Room", info.room},
      {"Komi", info.komi, "Handicap", info.handicap, "Board Size", info.board_size},
      {"Basic Time", info.black_read_time + seconds, "Read Second Time",
       info.read_sec_time + seconds, "Read Second Limit", info.read_sec_limit},
      {"Game Status", StatusWord(info.status), "Result ", info.result_desc, "HandsCount",
       info.hands_count},
      {std::string(91, '-')},
      {"Color", "ReadTime", "ReadSec Limit", "Is Read Second"},
      {PlayerCell(sgf::Colour::kBlack, info.black_name), info.black_read_time + seconds,
       info.black_periods_left + times, YesNo(info.black_is_read_sec)},
      {PlayerCell(sgf::Colour::kWhite, info.white_name), info.white_read_time + seconds,
       info.white_periods_left + times, YesNo(info.white_is_read_sec)},
      {std::string(44, '=') + "END" + std::string(43, '=')},
  });
}

}  // namespace orvex::rtgame
