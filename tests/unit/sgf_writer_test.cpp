/*
 * Checks the text written from a record and that it reads back. Most tests parse a short record,
 * move to its end and compare the exact output of the writers: ToCurSgf follows the line to the
 * current node, ToSgf writes the whole tree, and the clean forms leave annotations out. The last
 * tests capture the board drawing through a callback. The order of properties is part of what is
 * compared, so a change in it fails here even when the record means the same.
 */
#include <gtest/gtest.h>

#include "go/sgf_reader.h"
#include "sgf_test_support.h"

namespace orvex::sgf {
namespace {

using testing::BoardFrom;
using testing::Describe;

// The reader leaves the current node null; Last moves it to the end of the selected line, so that
// ToCurSgf has moves to write and Play appends after them.
Kifu ReadAtEnd(const std::string& text) {
  Kifu kifu = ParseSgf(text);
  kifu.Last();
  return kifu;
}

TEST(SgfWriter, CurrentLineCarriesSettingsRootSetupAndMoves) {
  Kifu kifu = ReadAtEnd("(;SZ[19]KM[6.5]HA[2]AB[pd][dp];W[qp])");
  ASSERT_TRUE(kifu.Play({15, 15, Colour::kBlack}));
  EXPECT_EQ(kifu.ToCurSgf(), "(;SZ[19]KM[6.5]HA[2]AB[pd][dp];W[qp];B[pp])");

  Kifu fresh = ParseSgf("");
  fresh.GoTo(0);
  EXPECT_EQ(fresh.ToCurSgf(), "(;SZ[19]KM[7.5]HA[0])");
  // With no current node the result is the same as at the root: the settings alone.
  EXPECT_EQ(ParseSgf("").ToCurSgf(), "(;SZ[19]KM[7.5]HA[0])");

  Kifu white = ReadAtEnd("(;SZ[9]AW[aa][bb]AB[cc];B[dd]AB[ee];W[])");
  // AB comes before AW whatever the order in the source, the empty value is written as "tt", and
  // the setup stone AB[ee] below the root is left out of the current line.
  EXPECT_EQ(white.ToCurSgf(), "(;SZ[9]KM[7.5]HA[0]AB[cc]AW[aa][bb];B[dd];W[tt])");

  Kifu root_move = ReadAtEnd("(;B[aa]AW[bb];W[cc])");
  // A move in the root gets a node of its own after the settings and setup, so it sits one level
  // deeper when the text is read again.
  EXPECT_EQ(root_move.ToCurSgf(), "(;SZ[19]KM[7.5]HA[0]AW[bb];B[aa];W[cc])");
}

TEST(SgfWriter, KomiTakesItsShortestForm) {
  // The digits are the fewest that identify the float, so 0.1f gives "0.1". The exponent form
  // starts at a million and below 0.0001, and negative zero keeps its sign.
  const std::vector<std::pair<float, std::string>> cases = {
      {7.0f, "7"},         {0.5f, "0.5"},         {6.5f, "6.5"},
      {375.0f, "375"},     {-7.5f, "-7.5"},       {0.0f, "0"},
      {1e6f, "1e+06"},     {123456.0f, "123456"}, {1234567.0f, "1.234567e+06"},
      {0.0001f, "0.0001"}, {0.00001f, "1e-05"},   {0.1f, "0.1"},
      {-0.0f, "-0"},
  };
  Kifu kifu = ParseSgf("");
  for (const auto& [komi, text] : cases) {
    kifu.SetKomi(komi);
    EXPECT_EQ(kifu.ToCurSgf(), "(;SZ[19]KM[" + text + "]HA[0])") << text;
  }
  // The value is formatted anew; the spelling "7.50" of the source is not kept.
  EXPECT_EQ(ReadAtEnd("(;KM[7.50])").ToCurSgf(), "(;SZ[19]KM[7.5]HA[0])");
}

TEST(SgfWriter, APassWrittenAsTtReadsBackAsAPointOnLargeBoards) {
  Kifu large = ReadAtEnd("(;SZ[21];B[dd])");
  ASSERT_TRUE(large.Play({-1, -1, Colour::kWhite}));
  std::string text = large.ToCurSgf();
  EXPECT_EQ(text, "(;SZ[21]KM[7.5]HA[0];B[dd];W[tt])");
  Kifu back = ReadAtEnd(text);
  // "tt" means a pass only on boards up to 19, so on 21 the pass returns as the point (19,19). The
  // cast limits the comparison to the Stone part of the node.
  EXPECT_EQ(*static_cast<Stone*>(back.CurNode()), (Stone{19, 19, Colour::kWhite}));
}

TEST(SgfWriter, WholeTreeKeepsVariationsAndAnnotations) {
  Kifu kifu = ReadAtEnd("(;SZ[9];B[aa](;W[bb])(;W[cc];B[dd]))");
  EXPECT_EQ(kifu.ToSgf(), "(;SZ[9]KM[7.5]HA[0];B[aa](;W[bb])(;W[cc];B[dd]))");
  // One text for each leaf, each repeating the settings and the shared moves before the branch.
  EXPECT_EQ(kifu.GetCleanSgf(),
            (std::vector<std::string>{"(;SZ[9]KM[7.5]HA[0];B[aa];W[bb])",
                                      "(;SZ[9]KM[7.5]HA[0];B[aa];W[cc];B[dd])"}));

  // Last follows LastSelect, so choosing child 1 of B[aa] leads to B[dd] instead of W[bb].
  kifu.Root()->GetChild(0)->LastSelect = 1;
  kifu.Last();
  Node* last = kifu.CurNode();
  // AddComment extends the existing comment after a space, whereas AddInfo appends a further
  // value: two values result from three calls.
  last->AddComment("good");
  last->AddComment("move");
  last->AddTR();
  last->AddInfo("C", "second");
  kifu.Root()->AddInfo("GN", "test");
  EXPECT_EQ(last->Info.at("C"), (std::vector<std::string>{"good move", "second"}));
  EXPECT_EQ(kifu.ToSgf(),
            "(;SZ[9]KM[7.5]HA[0]GN[test];B[aa](;W[bb])(;W[cc];B[dd]C[good move][second]TR[dd]))");
  EXPECT_EQ(kifu.ToCurSgf(),
            "(;SZ[9]KM[7.5]HA[0]GN[test];B[aa];W[cc];B[dd]C[good move][second]TR[dd])");
  EXPECT_EQ(kifu.ToCleanSgf(), "(;SZ[9]KM[7.5]HA[0];B[aa];W[cc];B[dd])");
  EXPECT_EQ(kifu.WriteVarian(*last, "x"), "x(;B[dd]C[good move][second]TR[dd])");
  // The index operator creates the key with no values, which is written as a bare identifier.
  // Though added last, MN stands between C and TR: properties are written in the order of their
  // keys.
  last->Info["MN"];
  EXPECT_EQ(kifu.WriteInfo(*last, "x"), "xC[good move][second]MNTR[dd]");
}

TEST(SgfWriter, WholeTreeWritesTheRootsPropertiesBeforeItsSetup) {
  Kifu kifu = ReadAtEnd("(;B[aa]AW[bb]AB[cc];W[dd]AB[ee])");
  kifu.Root()->AddInfo("C", "root");
  // The whole tree writes a node as move, annotations, setup, and keeps the setup below the root.
  // The current line puts the root's setup with the settings, ahead of its move.
  EXPECT_EQ(kifu.ToSgf(), "(;SZ[19]KM[7.5]HA[0];B[aa]C[root]AB[cc]AW[bb];W[dd]AB[ee])");
  EXPECT_EQ(kifu.ToCurSgf(), "(;SZ[19]KM[7.5]HA[0]AB[cc]AW[bb];B[aa]C[root];W[dd])");
  // The clean form starts its moves below the root, so B[aa] does not appear.
  EXPECT_EQ(kifu.GetCleanSgf(),
            std::vector<std::string>{"(;SZ[19]KM[7.5]HA[0]AB[cc]AW[bb];W[dd])"});

  // A root without children is itself the leaf, so there is still one text.
  Kifu setup_only = ReadAtEnd("(;SZ[9]AB[aa]AW[bb])");
  EXPECT_EQ(setup_only.GetCleanSgf(), std::vector<std::string>{"(;SZ[9]KM[7.5]HA[0]AB[aa]AW[bb])"});
}

TEST(SgfWriter, NodeAnnotationsAndAccessors) {
  Kifu kifu = ReadAtEnd("(;SZ[19];B[dp];W[])");
  Node* black = kifu.Root()->GetChild(0);
  Node* pass = black->GetChild(0);
  black->AddTR();
  pass->AddTR();
  EXPECT_EQ(black->Info.at("TR"), std::vector<std::string>{"dp"});
  EXPECT_EQ(pass->Info.at("TR"), std::vector<std::string>{"tt"});
  EXPECT_EQ(black->GetColor(), "B");
  EXPECT_EQ(pass->GetColor(), "W");
  EXPECT_EQ(kifu.Root()->GetColor(), "");
  EXPECT_EQ(black->GetSgfMove(), ";B[dp]");
  EXPECT_EQ(kifu.Root()->GetSgfMove(), "");
  // The two indexes differ in which coordinate is multiplied by the size: 3 * 19 + 15 = 72 by
  // column, 15 * 19 + 3 = 288 by row.
  EXPECT_EQ(black->GetXSizeCoor(19), 3 * 19 + 15);
  EXPECT_EQ(black->GetYSizeCoor(19), 15 * 19 + 3);
}

// Records whose nodes below the root all carry a move, whose root has none, and whose passes are
// on boards up to 19 read back into the same tree.
TEST(SgfWriter, WholeTreeReadsBackIntoTheSameTree) {
  const std::vector<std::string> records = {
      "(;SZ[9];B[aa](;W[bb])(;W[cc];B[dd]))",
      "(;SZ[19]KM[6.5]HA[2]AB[pd][dp];W[qp];B[];W[tt](;B[aa]AW[cc][dd])(;B[bb];W[ab])(;B[ba]))",
      "(;SZ[13]KM[0.5]AB[aa]AW[bb];B[cc](;W[dd](;B[ee];W[ff])(;B[gg]))(;W[hh]AB[ii];B[jj]))",
      "(;SZ[25]KM[-3]HA[9];B[yy];W[aa];B[xx];W[ab])",
      "(;SZ[19]AB[aa](;W[tt];B[tt])(;W[]))",
  };
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    Kifu kifu = ParseSgf(record);
    std::string written = kifu.ToSgf();
    Kifu back = ParseSgf(written);
    EXPECT_EQ(Describe(*back.Root()), Describe(*kifu.Root()));
    EXPECT_EQ(back.Size(), kifu.Size());
    EXPECT_EQ(back.Komi(), kifu.Komi());
    EXPECT_EQ(back.Handicap(), kifu.Handicap());
    EXPECT_EQ(back.NodeCount(), kifu.NodeCount());
    // The first text may differ from the record, for example B[] becomes B[tt] and missing
    // settings are filled in. Writing the copy again must change nothing more.
    EXPECT_EQ(back.ToSgf(), written);
  }
}

TEST(SgfWriter, PrintBoardDrawsThePositionInOneWrite) {
  Position position = BoardFrom({".........", "..X......", ".........", "......O..", ".........",
                                 ".........", ".........", ".........", "X.......O"});
  std::vector<std::string> writes;
  std::vector<std::string> result =
      position.PrintBoard([&](std::string_view text) { writes.emplace_back(text); });
  EXPECT_TRUE(result.empty());
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0],
            "    A  B  C  D  E  F  G  H  J\n"
            " 9  -  -  -  -  -  -  -  -  -\n"
            " 8  -  -  X  -  -  -  -  -  -\n"
            " 7  -  -  -  -  -  -  -  -  -\n"
            " 6  -  -  -  -  -  -  O  -  -\n"
            " 5  -  -  -  -  -  -  -  -  -\n"
            " 4  -  -  -  -  -  -  -  -  -\n"
            " 3  -  -  -  -  -  -  -  -  -\n"
            " 2  -  -  -  -  -  -  -  -  -\n"
            " 1  X  -  -  -  -  -  -  -  O\n"
            "\n");
}

TEST(SgfWriter, PrintBoardOfAnEmpty19By19Board) {
  std::string text;
  Position(19).PrintBoard([&](std::string_view written) { text += written; });
  std::vector<std::string> lines;
  // Only text ended by a newline becomes a line, so the 21 are the heading, 19 rows and the
  // closing blank line.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 21u);
  // Two characters for the row label and three for each column: 2 + 19 * 3 = 59.
  EXPECT_EQ(lines[0].size(), 2u + 19 * 3);
  EXPECT_EQ(lines[0].back(), 'T');
  EXPECT_EQ(lines[1].substr(0, 2), "19");
  EXPECT_EQ(lines[19].substr(0, 2), " 1");
  EXPECT_EQ(lines[20], "");
}

}  // namespace
}  // namespace orvex::sgf
