/*
 * Drives the board with small diagrams and checks the cells, the capture counts and the ko record
 * after each operation. Play and Move are the two ways to put a move on the board; the later tests
 * take the steps around them singly, such as the chain walk, the removal of dead chains, the
 * capture counts and the ko check. Points are (column, row) from the top left, while the cells are
 * stored column by column.
 */
#include <gtest/gtest.h>

#include "go/position.h"
#include "sgf_test_support.h"

namespace orvex::sgf {
namespace {

using testing::BoardFrom;
using testing::Diagram;
using Rows = std::vector<std::string>;

// One move on one board with everything it may change. For a refused move the expected board
// equals the starting one.
struct PlayCase {
  std::string name;
  Rows before;
  Stone move;
  bool refuse_suicide;  // Play when true, Move when false
  // The meaning of the number depends on the outcome: stones captured after a success, but for a
  // suicide refused by Play the size of the player's own dead chain. Move gives {false, 0} for a
  // suicide although it leaves the stone on the board, and also for a pass.
  std::pair<bool, int> result;
  Rows after;
  int64_t black_cap;
  int64_t white_cap;
  // The captured stone when exactly one was taken, otherwise an empty Stone.
  Stone ko;
};

TEST(SgfPosition, PlayAndMoveApplyCapturesSuicideAndKoRecord) {
  // Taking this stone sets the ko record although the capturing stone keeps liberties at (2,0),
  // (3,1) and (2,2): the record follows the number of captures, not the shape around the move.
  const Rows lone_white = {".X...", "XO...", ".X...", ".....", "....."};
  // Black at (2,1) has four white neighbours, but (1,1) loses its last liberty. Captures have to
  // be resolved before the suicide test, or this legal move would be refused.
  const Rows ko_shape = {".XO..", "XO.O.", ".XO..", ".....", "....."};
  const Rows eye = {"..O..", ".O.O.", "..O..", ".....", "....."};
  // Black at (0,1) joins the stone at (0,0), and the two share no liberty, so the refusal reports
  // 2.
  const Rows corner = {"XO...", ".O...", "O....", ".....", "....."};
  const std::vector<PlayCase> cases = {
      {"captures a lone stone",
       lone_white,
       {2, 1, Colour::kBlack},
       true,
       {true, 1},
       {".X...", "X.X..", ".X...", ".....", "....."},
       1,
       0,
       {1, 1, Colour::kWhite}},
      {"captures two lone stones without a ko record",
       {".X.X.", "XO.OX", ".X.X.", ".....", "....."},
       {2, 1, Colour::kBlack},
       true,
       {true, 2},
       {".X.X.", "X.X.X", ".X.X.", ".....", "....."},
       2,
       0,
       {}},
      {"counts a chain touching on two sides once",
       {"XOOX.", "..OX.", "..X..", ".....", "....."},
       {1, 1, Colour::kBlack},
       true,
       {true, 3},
       {"X..X.", ".X.X.", "..X..", ".....", "....."},
       3,
       0,
       {}},
      {"a capture without liberties of its own is legal",
       ko_shape,
       {2, 1, Colour::kBlack},
       true,
       {true, 1},
       {".XO..", "X.XO.", ".XO..", ".....", "....."},
       1,
       0,
       {1, 1, Colour::kWhite}},
      {"a lone suicide is refused", eye, {2, 1, Colour::kBlack}, true, {false, 1}, eye, 0, 0, {}},
      {"a suicide joining a chain counts the chain",
       corner,
       {0, 1, Colour::kBlack},
       true,
       {false, 2},
       corner,
       0,
       0,
       {}},
      {"a stored suicide stays on the board",
       eye,
       {2, 1, Colour::kBlack},
       false,
       {false, 0},
       {"..O..", ".OXO.", "..O..", ".....", "....."},
       0,
       0,
       {}},
      {"a stored capture",
       lone_white,
       {2, 1, Colour::kBlack},
       false,
       {true, 1},
       {".X...", "X.X..", ".X...", ".....", "....."},
       1,
       0,
       {1, 1, Colour::kWhite}},
      {"white captures for white's count",
       {".O...", "OX...", ".O...", ".....", "....."},
       {2, 1, Colour::kWhite},
       true,
       {true, 1},
       {".O...", "O.O..", ".O...", ".....", "....."},
       0,
       1,
       {1, 1, Colour::kBlack}},
      {"a pass changes nothing",
       lone_white,
       {-1, -1, Colour::kBlack},
       true,
       {true, 0},
       lone_white,
       0,
       0,
       {}},
      {"a stored pass captures nothing",
       lone_white,
       {-1, -1, Colour::kWhite},
       false,
       {false, 0},
       lone_white,
       0,
       0,
       {}},
      {"a point beyond the board is refused",
       lone_white,
       {5, 0, Colour::kBlack},
       true,
       {false, 0},
       lone_white,
       0,
       0,
       {}},
      {"a stored point beyond the board is refused",
       lone_white,
       {0, 5, Colour::kBlack},
       false,
       {false, 0},
       lone_white,
       0,
       0,
       {}},
      {"a move without colour is refused",
       lone_white,
       {2, 1},
       true,
       {false, 0},
       lone_white,
       0,
       0,
       {}},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Position position = BoardFrom(c.before);
    // Both calls return the same kind of pair, so one table serves both. RecordValue turns the
    // optional colour into the board's integer, also for the case without a colour.
    auto result = c.refuse_suicide ? position.Play(c.move.X, c.move.Y, RecordValue(c.move.C))
                                   : position.Move(c.move.X, c.move.Y, RecordValue(c.move.C));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Diagram(position), c.after);
    EXPECT_EQ(position.BlackCap(), c.black_cap);
    EXPECT_EQ(position.WhiteCap(), c.white_cap);
    EXPECT_EQ(position.HisNode(), c.ko);
  }
}

TEST(SgfPosition, OnlyAMoveOfTheCapturedColourClearsTheKoRecord) {
  Position position = BoardFrom({".XO..", "XO.O.", ".XO..", ".....", "....."});
  ASSERT_EQ(position.Play(2, 1, B), std::make_pair(true, 1));
  // CheckKO returns true when the move is allowed. It forbids just the combination of the recorded
  // point, the recorded colour and a single captured stone; changing the count to 2 or the colour
  // to black lifts the ban.
  EXPECT_FALSE(position.CheckKO(1, 1, W, 1));
  EXPECT_TRUE(position.CheckKO(1, 1, W, 2));
  EXPECT_TRUE(position.CheckKO(1, 1, B, 1));
  // A pass by black, who made the capture, leaves the record in place, and so does ResetKO on the
  // recorded point itself. White's pass then clears it, after which white may play at (1,1) again.
  position.Play(-1, -1, B);
  EXPECT_EQ(position.HisNode(), (Stone{1, 1, Colour::kWhite}));
  position.ResetKO(1, 1, W);
  EXPECT_EQ(position.HisNode(), (Stone{1, 1, Colour::kWhite}));
  position.Play(-1, -1, W);
  EXPECT_EQ(position.HisNode(), Stone{});
  EXPECT_TRUE(position.CheckKO(1, 1, W, 1));
}

TEST(SgfPosition, CloneSharesNothingWithItsSource) {
  Position source = BoardFrom({".X...", "XO...", ".X...", ".....", "....."});
  Position copy = source.Clone();
  // The capture changes cells and a counter, so shared storage would show up in the source in
  // either place.
  copy.Play(2, 1, B);
  EXPECT_EQ(Diagram(source), (Rows{".X...", "XO...", ".X...", ".....", "....."}));
  EXPECT_EQ(source.BlackCap(), 0);
  EXPECT_EQ(copy.BlackCap(), 1);
}

TEST(SgfPosition, ChainWalkStopsAtTheFirstLiberty) {
  Position position = BoardFrom({".XX..", ".X...", ".....", ".....", "....."});
  Position scratch(5);
  // The walk marks chain stones in the scratch board with their colour and the liberty it meets
  // with 3. From (1,0) the left neighbour (0,0) comes before those below and to the right, so the
  // walk ends there and the other two stones of the chain stay unmarked.
  position.FindAreaByC(scratch, 1, 0, B);
  std::vector<int32_t> expected(25, 0);
  expected[position.GetCoor(1, 0)] = B;
  expected[position.GetCoor(0, 0)] = 3;
  EXPECT_EQ(scratch.Schema(), expected);

  // Without a liberty no 3 appears, which is what tells a dead chain from a living one. The white
  // neighbours are not marked either.
  Position dead = BoardFrom({"XO...", "O....", ".....", ".....", "....."});
  Position marks(5);
  dead.FindAreaByC(marks, 0, 0, B);
  expected.assign(25, 0);
  expected[0] = B;
  EXPECT_EQ(marks.Schema(), expected);
}

TEST(SgfPosition, CheckDeadListsDeadChainsInNeighbourAndColumnOrder) {
  Position position = BoardFrom({"XOOX.", "XOOX.", "O.XX.", "XOX..", ".X..."});
  // SetPosition only places the stone, which fills the last liberty of three white chains;
  // CheckDead then looks at the neighbours of that point.
  position.SetPosition(1, 2, B);
  std::vector<Stone> dead = position.CheckDead(1, 2, B);
  // Chains come in the order up, left, down, right of the placed stone, and the stones inside a
  // chain by column, then row. The four-stone chain above is therefore first, then (0,2), then
  // (1,3).
  EXPECT_EQ(dead, (std::vector<Stone>{{1, 0, Colour::kWhite},
                                      {1, 1, Colour::kWhite},
                                      {2, 0, Colour::kWhite},
                                      {2, 1, Colour::kWhite},
                                      {0, 2, Colour::kWhite},
                                      {1, 3, Colour::kWhite}}));
  // CheckDead has already taken the stones off the board. The counters need the separate CapStones
  // call with the returned list, and the total of 6 shows that no stone is counted twice.
  EXPECT_EQ(Diagram(position), (Rows{"X..X.", "X..X.", ".XXX.", "X.X..", ".X..."}));
  position.CapStones(dead);
  EXPECT_EQ(position.BlackCap(), 6);
  EXPECT_EQ(position.WhiteCap(), 0);

  std::vector<Stone> list;
  // The chain at (0,0) has a liberty at (1,0) and (4,4) holds no stone, so neither call adds to
  // the list.
  position.CalcDeadNotCap(0, 0, B, list);
  EXPECT_TRUE(list.empty());
  position.CalcDeadNotCap(4, 4, B, list);
  EXPECT_TRUE(list.empty());
}

TEST(SgfPosition, ResetEmptyAreaFillsRegionsOwnedByOneColour) {
  const Rows walls = {"..X...O..", "..X...O..", "..X...O..", "..X...O..", "..X...O..",
                      "..X...O..", "..X...O..", "..X...O..", "..X...O.."};
  // Columns 0 and 1 touch only black, columns 7 and 8 only white. Columns 3 to 5 touch both and
  // stay empty.
  Position position = BoardFrom(walls);
  position.ResetEmptyAreaToC();
  EXPECT_EQ(Diagram(position), Rows(9, "XXX...OOO"));

  Rows black_only = walls;
  // With the white wall gone, the region right of column 2 borders on black alone and is filled
  // too.
  for (std::string& row : black_only) row[6] = '.';
  Position black = BoardFrom(black_only);
  black.ResetEmptyAreaToC();
  EXPECT_EQ(Diagram(black), Rows(9, "XXXXXXXXX"));

  // A region that touches no stone has no owner and stays empty.
  Position empty(9);
  empty.ResetEmptyAreaToC();
  EXPECT_EQ(Diagram(empty), Rows(9, "........."));
}

TEST(SgfPosition, DeadStonesAndRecolouringCountAsCaptures) {
  Position position = BoardFrom({"XO...", ".....", ".....", ".....", "....."});
  // SetDead flips the black stone at (0,0) to white and credits white with one capture; the empty
  // point (2,2) is left alone.
  position.SetDead({{0, 0}, {2, 2}});
  EXPECT_EQ(Diagram(position)[0], "OO...");
  EXPECT_EQ(position.WhiteCap(), 1);
  EXPECT_EQ(position.BlackCap(), 0);

  // SetColor turns the white stone at (1,0) black, which counts as a capture for black. At (3,3)
  // it adds a stone to an empty point, which does not count.
  position.SetColor({{1, 0}, {3, 3}}, B);
  EXPECT_EQ(Diagram(position)[0], "OX...");
  EXPECT_EQ(Diagram(position)[3], "...X.");
  EXPECT_EQ(position.BlackCap(), 1);
  EXPECT_EQ(position.WhiteCap(), 1);
}

TEST(SgfPosition, StonesListAndSetUpUseSgfLetters) {
  Position position(19);
  // Entries are separated by colons and trimmed. The one-letter "c" and the empty entry are
  // skipped, and "cz" is dropped because z is row 25, beyond a board of 19.
  position.SetBoardPos("aa: bb :c:dd\t", "pp::cz");
  EXPECT_EQ(position.GetPosition(0, 0), B);
  EXPECT_EQ(position.GetPosition(1, 1), B);
  EXPECT_EQ(position.GetPosition(3, 3), B);
  EXPECT_EQ(position.GetPosition(15, 15), W);
  position.SetPosition(3, 15, B);
  auto [black, white] = position.GetStones();
  EXPECT_EQ(black, (std::vector<std::string>{"aa", "bb", "dd", "dp"}));
  EXPECT_EQ(white, (std::vector<std::string>{"pp"}));
}

TEST(SgfPosition, NeighboursAndCellIndexFollowTheBoardEdges) {
  Position position(5);
  // The order is up, left, down, right, with points off the board left out. The chain walk and the
  // list of dead stones depend on it.
  EXPECT_EQ(position.Neighbar4(0, 0), (std::vector<Stone>{{0, 1}, {1, 0}}));
  EXPECT_EQ(position.Neighbar4(2, 2), (std::vector<Stone>{{2, 1}, {1, 2}, {2, 3}, {3, 2}}));
  EXPECT_EQ(position.Neighbar4(4, 4), (std::vector<Stone>{{4, 3}, {3, 4}}));
  // The index is x * size + y: 3 * 5 + 2 = 17.
  EXPECT_EQ(position.GetCoor(3, 2), 17);
  EXPECT_EQ(position.GetPosition(-1, -1), Empty);
  EXPECT_EQ(position.GetPosition(5, 0), Empty);
  position.SetPosition(-1, -1, B);
  // Without a bounds check this write would land on index 0 * 5 + 5 = 5, the cell of (1,0), so the
  // whole array is compared below.
  position.SetPosition(0, 5, B);
  EXPECT_EQ(position.Schema(), std::vector<int32_t>(25, Empty));
}

}  // namespace
}  // namespace orvex::sgf
