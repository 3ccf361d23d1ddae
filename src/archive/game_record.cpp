/*
 * Builds the SGF text and the file name of a finished game. GameRecordSgf fills the root node with
 * the setup and game information, hangs the moves below it as a single chain, and then asks the
 * Kifu for its text. Names, result and comments pass through SgfText on their way into a node.
 */
#include "archive/game_record.h"

#include <fmt/chrono.h>

#include <cctype>

#include "go/kifu.h"

namespace orvex::archive {

namespace {

// A text value with the two characters SGF escapes inside brackets.
std::string SgfText(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Without the backslash a bracket inside a name would end the value early: "a]b" becomes
    // "a\]b".
    if (c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string SafeRoomName(std::string_view room) {
  std::string safe;
  // The bytes are taken as unsigned because isalnum is undefined for negative values other than
  // EOF.
  for (unsigned char c : room) {
    safe += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
  }
  return safe;
}

std::tm UtcTime(std::chrono::system_clock::time_point when) {
  return fmt::gmtime(std::chrono::system_clock::to_time_t(when));
}

void AddGameInfo(sgf::Node& root, const FinishedGame& game) {
  root.AddInfo("GM", "1");
  root.AddInfo("FF", "4");
  root.AddInfo("CA", "UTF-8");
  root.AddInfo("DT", fmt::format("{:%Y-%m-%d}", UtcTime(game.started)));
  root.AddInfo("PB", SgfText(game.black_name));
  root.AddInfo("PW", SgfText(game.white_name));
  root.AddInfo("RE", SgfText(game.result));
}

}  // namespace

std::string GameRecordSgf(const FinishedGame& game) {
  sgf::Kifu kifu;
  kifu.SetSize(game.board_size);
  kifu.SetKomi(static_cast<float>(game.komi));
  kifu.SetHandicap(static_cast<int64_t>(game.handicap_stones.size()));
  for (const sgf::Stone& stone : game.handicap_stones) kifu.Root()->AddSetup(stone);
  AddGameInfo(*kifu.Root(), game);
  // The moves are appended as they were played; the platform has already judged them.
  sgf::Node* node = kifu.Root();
  for (size_t i = 0; i < game.moves.size(); ++i) {
    const sgf::Stone& move = game.moves[i];
    node = kifu.AppendChild(*node);
    node->X = move.X;
    node->Y = move.Y;
    node->C = move.C;
    // Comments match moves by index. The list may be shorter than the moves, and an empty comment
    // adds no property.
    if (i < game.comments.size() && !game.comments[i].empty()) {
      node->AddInfo("C", SgfText(game.comments[i]));
    }
  }
  // The last move is made current before the text is asked for; in a game without moves that is
  // the root.
  kifu.SetCurNode(node);
  return kifu.ToCurSgf();
}

std::string RecordFileName(const FinishedGame& game) {
  return fmt::format("{:%Y%m%d-%H%M%S}-room-{}.sgf", UtcTime(game.started),
                     SafeRoomName(game.room));
}

}  // namespace orvex::archive
