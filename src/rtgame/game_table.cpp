#include "rtgame/game_table.h"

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

std::string StatusWord(int64_t status) {
  if (status <= 1) return "Ready";
  if (status == 2) return "Active";
  return "End";
}

std::string YesNo(const utils::InfoMap& info, const std::string& key) {
  return info.GetInt(key) == 1 ? "Y" : "N";
}

}  // namespace

std::string GameInfoTable(const utils::InfoMap& info) {
  auto text = [&info](const std::string& key) { return info.GetString(key); };
  const std::string seconds = "(s)";
  const std::string times = "(times)";
  return FormatTable({
      {std::string(41, '=') + "GAME INFO" + std::string(41, '=')},
      {"Hall", text("hall"), "Room", text("room")},
      {"Komi", text("komi"), "Handicap", text("handicap"), "Board Size", text("boardSize")},
      {"Basic Time", text("blackReadTime") + seconds, "Read Second Time",
       text("readSecTime") + seconds, "Read Second Limit", text("readSecLimit")},
      {"Game Status", StatusWord(info.GetInt("status")), "Result ", text("resultDesc"),
       "HandsCount", text("handsCount")},
      {std::string(91, '-')},
      {"Color", "ReadTime", "ReadSec Limit", "Is Read Second"},
      {"Black " + text("blackName"), text("blackReadTime") + seconds,
       text("blackReadSecLimit") + times, YesNo(info, "blackIsReadSec")},
      {"White " + text("whiteName"), text("whiteReadTime") + seconds,
       text("whiteReadSecLimit") + times, YesNo(info, "whiteIsReadSec")},
      {std::string(44, '=') + "END" + std::string(43, '=')},
  });
}

}  // namespace orvex::rtgame
