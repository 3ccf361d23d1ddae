// A saved record as the review page gets it: the boards it steps through, the engine's view of
// each analysed move, and a message for a record it cannot show.

#include "controller/game_review.h"

#include <gmock/gmock.h>

#include "archive/game_record.h"
#include "go/sgf_reader.h"
#include "gtp/analysis.h"
#include "status/status_board.h"

namespace orvex::controller {
namespace {

using ::testing::HasSubstr;

// A 5x5 game with a handicap stone, a capture, a pass and comments as the play client saves
// them: the engine's view on two of the bot's (white) moves, a plain note on a third.
archive::FinishedGame CommentedGame() {
  archive::FinishedGame game;
  game.board_size = 5;
  game.handicap_stones = {{0, 0, sgf::Colour::kBlack}};
  game.black_name = "kim]";
  game.white_name = "orvex-bot";
  game.own_colour = sgf::Colour::kWhite;
  game.result = "W+R";
  game.moves = {{1, 0, sgf::Colour::kWhite},   {2, 2, sgf::Colour::kBlack},
                {0, 1, sgf::Colour::kWhite},   {4, 4, sgf::Colour::kBlack},
                {-1, -1, sgf::Colour::kWhite}, {3, 3, sgf::Colour::kBlack}};
  game.comments = {gtp::AnalysisText({"B5", 900, 0.625, 1.5, {"B5", "A4", "A4"}}), "", "a note]",
                   "", gtp::AnalysisText({"pass", 12, 0.75, std::nullopt, {}})};
  return game;
}

TEST(ReviewJsonTest, StepsThroughTheSavedGameWithTheEnginesView) {
  const archive::FinishedGame game = CommentedGame();
  const std::string record = archive::GameRecordSgf(game);
  utils::Result<utils::OrderedJson> review = ReviewJson(record, std::nullopt);
  ASSERT_TRUE(review.ok()) << review.error().text;
  EXPECT_EQ((*review)["board_size"], 5);
  EXPECT_EQ((*review)["black"], "kim]");
  EXPECT_EQ((*review)["white"], "orvex-bot");
  EXPECT_EQ((*review)["result"], "W+R");

  const utils::OrderedJson& moves = (*review)["moves"];
  const utils::OrderedJson& positions = (*review)["positions"];
  ASSERT_EQ(moves.size(), game.moves.size());
  ASSERT_EQ(positions.size(), game.moves.size() + 1);
  EXPECT_EQ(positions.front(),
            utils::OrderedJson::parse(R"(["B....",".....",".....",".....","....."])"));
  // The handicap stone at A5 is captured by the third move.
  EXPECT_EQ(positions[3],
            utils::OrderedJson::parse(R"([".W...","W....","..B..",".....","....."])"));
  sgf::Kifu replayed = sgf::ParseSgf(record);
  EXPECT_EQ(positions.back(), utils::OrderedJson(status::BoardRows(replayed.Last())));

  EXPECT_EQ(moves[0]["analysis"],
            utils::OrderedJson::parse(
                R"({"win_rate":0.625,"score_lead":1.5,"visits":900,"pv":["B5","A4","A4"]})"));
  EXPECT_EQ(
      moves[4]["analysis"],
      utils::OrderedJson::parse(R"({"win_rate":0.75,"score_lead":null,"visits":12,"pv":[]})"));
  EXPECT_EQ(moves[2]["comment"], "a note]");
  for (size_t i : {1, 2, 3, 5}) EXPECT_TRUE(moves[i]["analysis"].is_null()) << i;
  EXPECT_EQ(moves[4]["x"], -1);
  EXPECT_EQ(moves[1]["colour"], "B");
}

TEST(ReviewJsonTest, ARecordItCannotShowGetsAMessage) {
  const std::string too_many = "(;SZ[9]" + [] {
    std::string moves;
    for (size_t i = 0; i <= kMaxReviewMoves; ++i) moves += i % 2 ? ";W[tt]" : ";B[tt]";
    return moves;
  }() + ")";
  const std::pair<std::string, const char*> cases[] = {
      {"", "not an SGF game record"},
      {"PK\x03\x04 not a record", "not an SGF game record"},
      {"(;SZ[30];B[aa])", "board size 30"},
      {"(;SZ[1])", "board size 1"},
      {"(;SZ[9];B[ee];W[ee])", "move 2 of the record cannot be played"},
      {"(;SZ[5];B[aa];W[hh])", "move 2 of the record cannot be played"},
      {too_many, "more than 2000 moves"},
  };
  for (const auto& [record, message] : cases) {
    utils::Result<utils::OrderedJson> review = ReviewJson(record, std::nullopt);
    ASSERT_FALSE(review.ok()) << record.substr(0, 40);
    EXPECT_THAT(review.error().text, HasSubstr(message)) << record.substr(0, 40);
  }
}

}  // namespace
}  // namespace orvex::controller
