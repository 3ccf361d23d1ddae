#include "rtgame/game_table.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>

namespace orvex::rtgame {

size_t DisplayWidth(std::string_view text) {
  size_t width = 0;
  auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t code_point = 0;
    utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &code_point);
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
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(row[column]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    for (size_t column = 0; column < row.size(); ++column) {
      if (column > 0) text += '\t';
      text += row[column];
      text.append(widths[column] - DisplayWidth(row[column]), ' ');
    }
    text += '\n';
  }
  return text;
}

namespace {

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
