#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "go/sgf_reader.h"
#include "sgf_test_support.h"

namespace orvex::sgf {
namespace {

using testing::Describe;
using testing::Diagram;
using Rows = std::vector<std::string>;

TEST(SgfKifu, LastReplaysTheMainLine) {
  Kifu kifu = ParseSgf("(;SZ[9];B[ee];W[cc])");
  const Position& position = kifu.Last();
  EXPECT_EQ(&position, &kifu.CurPos());
  ASSERT_NE(kifu.CurNode(), nullptr);
  EXPECT_EQ(*static_cast<Stone*>(kifu.CurNode()), (Stone{2, 2, Colour::kWhite}));
  EXPECT_EQ(kifu.CurColor(), Colour::kBlack);
  EXPECT_EQ(kifu.NodeCount(), 2);
  EXPECT_EQ(kifu.CurPath(), 2);
  EXPECT_EQ(position.GetPosition(4, 4), B);
  EXPECT_EQ(position.GetPosition(2, 2), W);
}

TEST(SgfKifu, SetupStonesOfTheLastNodeAreReplayed) {
  Kifu kifu = ParseSgf("(;SZ[9]AB[dd][ff])");
  kifu.Last();
  EXPECT_EQ(kifu.CurNode(), kifu.Root());
  EXPECT_EQ(kifu.CurColor(), Colour::kBlack);
  EXPECT_EQ(kifu.CurPos().GetPosition(3, 3), B);
  EXPECT_EQ(kifu.CurPos().GetPosition(5, 5), B);
}

TEST(SgfKifu, GoToClampsAndStopsAtTheStepCount) {
  Kifu kifu = ParseSgf("(;SZ[9]AW[aa];B[ee];W[cc]AB[gg];B[dd])");
  kifu.GoTo(0);
  EXPECT_EQ(kifu.CurNode(), kifu.Root());
  EXPECT_EQ(Diagram(kifu.CurPos()), Rows(9, "........."));

  kifu.GoTo(1);
  EXPECT_EQ(kifu.CurPos().GetPosition(0, 0), W);
  EXPECT_EQ(kifu.CurPos().GetPosition(4, 4), B);
  EXPECT_EQ(kifu.CurColor(), Colour::kWhite);

  kifu.GoTo(2);  // the W node's own setup stone waits until the walk moves on from it
  EXPECT_EQ(kifu.CurPos().GetPosition(6, 6), Empty);

  kifu.GoTo(100);
  EXPECT_EQ(kifu.CurPath(), kifu.NodeCount());
  EXPECT_EQ(kifu.CurPos().GetPosition(6, 6), B);
  EXPECT_EQ(kifu.CurPos().GetPosition(3, 3), B);
  EXPECT_EQ(kifu.CurColor(), Colour::kWhite);
}

TEST(SgfKifu, ANodeWithoutAMoveIsSteppedOverAsOneStep) {
  Kifu kifu = ParseSgf("(;SZ[9];B[aa];C[no move here];W[bb])");
  kifu.Last();
  EXPECT_EQ(kifu.NodeCount(), 2);
  EXPECT_EQ(kifu.CurNode(), kifu.Root()->GetChild(0)->GetChild(0));
  EXPECT_EQ(kifu.CurColor(), Colour::kWhite);
  EXPECT_EQ(kifu.CurPos().GetPosition(0, 0), B);
  EXPECT_EQ(kifu.CurPos().GetPosition(0, 1), Empty);
}

TEST(SgfKifu, PlayRefusesOccupiedPointsSuicideAndUnpositionedRecords) {
  Kifu unpositioned = ParseSgf("(;SZ[9])");
  EXPECT_FALSE(unpositioned.Play({0, 0, Colour::kBlack}));

  Kifu kifu = ParseSgf("(;SZ[5]AW[ba][ab])");
  kifu.Last();
  EXPECT_FALSE(kifu.Play({1, 0, Colour::kBlack}));  // occupied
  EXPECT_FALSE(kifu.Play({0, 0, Colour::kBlack}));  // suicide
  EXPECT_FALSE(kifu.Play({5, 0, Colour::kBlack}));  // beyond the board
  EXPECT_FALSE(kifu.Play({2, 2}));
  EXPECT_EQ(kifu.NodeCount(), 2);
  EXPECT_TRUE(kifu.Root()->Childrens.empty());

  EXPECT_TRUE(kifu.Play({-1, -1, Colour::kBlack}));
  EXPECT_EQ(*static_cast<Stone*>(kifu.CurNode()), (Stone{-1, -1, Colour::kBlack}));
  EXPECT_EQ(kifu.CurColor(), Colour::kWhite);
  EXPECT_EQ(kifu.NodeCount(), 3);
}

// A true ko: White's capture at (1,1) takes the single stone at (2,1), and Black's retake there
// would take back exactly one stone, so it waits until Black has played elsewhere.
TEST(SgfKifu, AKoRetakeWaitsOneMove) {
  Kifu kifu = ParseSgf("(;SZ[9]AB[ba][ab][bc][cb]AW[ca][db][cc])");
  kifu.Last();
  ASSERT_TRUE(kifu.Play({1, 1, Colour::kWhite}));
  EXPECT_EQ(kifu.CurPos().WhiteCap(), 1);
  EXPECT_FALSE(kifu.Play({2, 1, Colour::kBlack}));
  ASSERT_TRUE(kifu.Play({8, 8, Colour::kBlack}));
  ASSERT_TRUE(kifu.Play({8, 7, Colour::kWhite}));
  ASSERT_TRUE(kifu.Play({2, 1, Colour::kBlack}));
  EXPECT_EQ(kifu.CurPos().BlackCap(), 1);
}

// Black's capture at (2,1) takes one white stone, but White's answer at that point takes two black
// stones back: no position repeats, so it is legal at once.
TEST(SgfKifu, ARetakeThatCapturesMoreThanOneStoneIsNoKo) {
  Kifu kifu = ParseSgf("(;SZ[9]AB[ba][ab][bc][db]AW[ca][da][bb][eb][cc][dc])");
  kifu.Last();
  ASSERT_TRUE(kifu.Play({2, 1, Colour::kBlack}));
  EXPECT_EQ(kifu.CurPos().BlackCap(), 1);
  ASSERT_TRUE(kifu.Play({1, 1, Colour::kWhite}));
  EXPECT_EQ(kifu.CurPos().WhiteCap(), 2);
  EXPECT_EQ(kifu.CurPos().GetPosition(2, 1), Empty);
  EXPECT_EQ(kifu.CurPos().GetPosition(3, 1), Empty);
}

TEST(SgfKifu, PlayingTheSameMoveAgainAddsASecondChild) {
  Kifu kifu = ParseSgf("(;SZ[9];B[ee])");
  kifu.Last();
  ASSERT_TRUE(kifu.Play({2, 2, Colour::kWhite}));
  kifu.GoTo(1);
  ASSERT_TRUE(kifu.Play({2, 2, Colour::kWhite}));
  EXPECT_EQ(Describe(*kifu.Root()), "-[B4,4[W2,2|W2,2]]");
  EXPECT_EQ(kifu.CurNode(), kifu.Root()->GetChild(0)->GetChild(1));
  kifu.Last();
  EXPECT_EQ(kifu.CurNode(), kifu.Root()->GetChild(0)->GetChild(0));
  EXPECT_EQ(kifu.Root()->GetChild(0)->GetChild(2), nullptr);
}

// The line is kept as moves are played and must follow every other move of the current node:
// back to an earlier step, a variation played from there, the end of the main line again.
TEST(SgfKifu, TheMovesToTheCurrentNodeFollowTheCurrentNode) {
  Kifu kifu = ParseSgf("(;SZ[9];B[ee];W[cc])");
  kifu.Last();
  EXPECT_EQ(kifu.MovesToCurrent(),
            (std::vector<Stone>{{4, 4, Colour::kBlack}, {2, 2, Colour::kWhite}}));
  ASSERT_TRUE(kifu.Play({3, 3, Colour::kBlack}));
  EXPECT_EQ(
      kifu.MovesToCurrent(),
      (std::vector<Stone>{{4, 4, Colour::kBlack}, {2, 2, Colour::kWhite}, {3, 3, Colour::kBlack}}));
  EXPECT_EQ(kifu.MovesToCurrentNode(), 3);

  kifu.GoTo(1);
  EXPECT_EQ(kifu.MovesToCurrent(), (std::vector<Stone>{{4, 4, Colour::kBlack}}));
  ASSERT_TRUE(kifu.Play({6, 6, Colour::kWhite}));
  ASSERT_TRUE(kifu.Play({-1, -1, Colour::kBlack}));
  EXPECT_EQ(kifu.MovesToCurrent(),
            (std::vector<Stone>{
                {4, 4, Colour::kBlack}, {6, 6, Colour::kWhite}, {-1, -1, Colour::kBlack}}));

  kifu.Last();
  EXPECT_EQ(
      kifu.MovesToCurrent(),
      (std::vector<Stone>{{4, 4, Colour::kBlack}, {2, 2, Colour::kWhite}, {3, 3, Colour::kBlack}}));
  kifu.GoTo(0);
  EXPECT_TRUE(kifu.MovesToCurrent().empty());
  EXPECT_EQ(kifu.MovesToCurrentNode(), 0);
}

// A read record's nodes sit in one block sized for the text; moves played later need more
// blocks, and a record moved into another must keep every node where it was.
TEST(SgfKifu, NodesStayPutWhenTheRecordMovesAndGrowsPastItsFirstBlock) {
  Kifu read = ParseSgf("(;SZ[9];B[ee])");
  const Node* first_move = read.Root()->GetChild(0);
  Kifu kifu = ParseSgf("(;SZ[19];B[aa];W[bb])");
  kifu = std::move(read);
  EXPECT_EQ(kifu.Root()->GetChild(0), first_move);
  kifu.Last();
  constexpr int kPasses = 100;
  for (int i = 0; i < kPasses; ++i)
    ASSERT_TRUE(kifu.Play({-1, -1, i % 2 == 0 ? Colour::kWhite : Colour::kBlack}));
  EXPECT_EQ(kifu.NodeCount(), 1 + kPasses);

  int depth = 0;
  const Node* node = kifu.Root();
  for (const Node* child = node->Childrens.front(); child != nullptr;
       child = child->Childrens.front()) {
    ASSERT_EQ(child->Parent, node) << "at depth " << depth;
    ASSERT_EQ(child->Childrens.size(), child == kifu.CurNode() ? 0u : 1u) << "at depth " << depth;
    node = child;
    ++depth;
  }
  EXPECT_EQ(depth, 1 + kPasses);
  EXPECT_EQ(node, kifu.CurNode());
  EXPECT_EQ(*static_cast<const Stone*>(first_move), (Stone{4, 4, Colour::kBlack}));
}

}  // namespace
}  // namespace orvex::sgf
