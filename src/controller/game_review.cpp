/*
 * Turns the text of an SGF record into the JSON of the review page. ReviewJson checks the text's
 * start and the board size, then Replay walks the main line and fills two arrays side by side, the
 * moves and the board rows. The first failure drops everything gathered so far and becomes the
 * result, so a caller gets a whole review or an error.
 */
#include "controller/game_review.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "go/kifu.h"
#include "go/sgf_reader.h"
#include "gtp/analysis.h"
#include "status/status_board.h"

namespace orvex::controller {

namespace {

using utils::OrderedJson;

// Board sizes the page has column letters for.
constexpr int32_t kSmallestBoard = 2;
constexpr int32_t kLargestBoard = 25;

// A text value of the record as people read it: escapes taken off, escaped line breaks joined.
std::string PlainText(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash is dropped and the character after it kept, so `a\]b` becomes `a]b`. A backslash
    // that ends the text has nothing to escape and stays.
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      if (value[i] == '\n') continue;
    }
    text += value[i];
  }
  return text;
}

// Only the first value of the property is used; a missing property reads as empty text.
std::string InfoText(const sgf::Node& node, const std::string& ident) {
  auto found = node.Info.find(ident);
  if (found == node.Info.end() || found->second.empty()) return "";
  return PlainText(found->second.front());
}

bool StartsAsRecord(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text.substr(start).starts_with("(;");
}

OrderedJson AnalysisJson(const gtp::Analysis& analysis) {
  OrderedJson object;
  object["win_rate"] = analysis.win_rate;
  // The key is written even without a score lead, with null as its value.
  object["score_lead"] = analysis.score_lead ? OrderedJson(*analysis.score_lead) : nullptr;
  object["visits"] = analysis.visits;
  object["pv"] = analysis.pv;
  return object;
}

// Each colour other than black is written as "W", so the caller must first skip nodes without a
// move, as Replay does.
OrderedJson MoveJson(const sgf::Node& node) {
  OrderedJson move;
  move["colour"] = node.C == sgf::Colour::kBlack ? "B" : "W";
  move["x"] = node.X;
  move["y"] = node.Y;
  const std::string comment = InfoText(node, "C");
  move["comment"] = comment;
  const std::optional<gtp::Analysis> analysis = gtp::ReadAnalysisText(comment);
  move["analysis"] = analysis ? AnalysisJson(*analysis) : OrderedJson(nullptr);
  return move;
}

bool IsPass(const sgf::Node& node) { return node.X < 0 || node.Y < 0; }

bool Playable(sgf::Position& board, const sgf::Node& node) {
  if (IsPass(node)) return true;
  // The bounds are tested first, so PlayIfLegal is not reached with a point beyond the board.
  return node.X < board.Size() && node.Y < board.Size() && sgf::PlayIfLegal(board, node);
}

// The moves of the main line with the board after each, the board before them first.
utils::Status Replay(const sgf::Kifu& kifu, OrderedJson& moves, OrderedJson& positions) {
  sgf::Position board(kifu.Size());
  for (const sgf::Stone& stone : kifu.Root()->Steup)
    board.SetPosition(stone.X, stone.Y, sgf::RecordValue(stone.C));
  positions.push_back(status::BoardRows(board));
  // Taking the first child each time keeps to the main line and leaves variations out.
  for (const sgf::Node* node = kifu.Root()->Childrens.front(); node != nullptr;
       node = node->Childrens.front()) {
    // Nodes without a move add to neither array, so positions[n] is the board after n moves and
    // `positions` is one longer than `moves`.
    if (!node->C) continue;
    // Tested before adding: a record of exactly 2000 moves passes, and the 2001st fails.
    if (moves.size() == kMaxReviewMoves) {
      return utils::Error{fmt::format("the record has more than {} moves", kMaxReviewMoves)};
    }
    if (!Playable(board, *node)) {
      return utils::Error{
          fmt::format("move {} of the record cannot be played on the board", moves.size() + 1)};
    }
    moves.push_back(MoveJson(*node));
    positions.push_back(status::BoardRows(board));
  }
  return {};
}

}  // namespace

utils::Result<OrderedJson> ReviewJson(std::string_view record,
                                      const std::optional<archive::IndexEntry>& entry) {
  if (!StartsAsRecord(record)) return utils::Error{"the file is not an SGF game record"};
  const sgf::Kifu kifu = sgf::ParseSgfKeepingInfo(record);
  // This comes before Replay, which builds a board of the record's size.
  if (kifu.Size() < kSmallestBoard || kifu.Size() > kLargestBoard) {
    return utils::Error{fmt::format("the record's board size {} is not one from {} to {}",
                                    kifu.Size(), kSmallestBoard, kLargestBoard)};
  }
  OrderedJson moves = OrderedJson::array();
  OrderedJson positions = OrderedJson::array();
  if (utils::Status replayed = Replay(kifu, moves, positions); !replayed.ok()) {
    return replayed.error();
  }
  OrderedJson review;
  review["code"] = "success";
  review["board_size"] = kifu.Size();
  review["komi"] = kifu.Komi();
  review["black"] = InfoText(*kifu.Root(), "PB");
  review["white"] = InfoText(*kifu.Root(), "PW");
  review["result"] = InfoText(*kifu.Root(), "RE");
  review["date"] = InfoText(*kifu.Root(), "DT");
  review["game"] = entry ? archive::EntryJson(*entry) : OrderedJson(nullptr);
  review["moves"] = std::move(moves);
  review["positions"] = std::move(positions);
  return review;
}

}  // namespace orvex::controller
