/*
 * Pins the text forms of a board point: SGF letters, which count from the top left, and engine
 * vertices, whose rows count from the bottom and whose columns skip "i". The fixed cases come
 * first, then a round trip through Vertex and ParseMove ties both directions together on boards up
 * to 25.
 */
#include <gtest/gtest.h>

#include "go/point.h"

namespace orvex::sgf {
namespace {

TEST(SgfPoint, LetterFunctionsFollowTheirCodePoints) {
  EXPECT_EQ(IntToChar(0), "a");
  EXPECT_EQ(IntToChar(18), "s");
  EXPECT_EQ(IntToChar(19), "t");
  // The letter is the code point 97 + n with no range check: -1 gives 96, the backtick.
  EXPECT_EQ(IntToChar(-1), "`");
  EXPECT_EQ(IntToChar(40), "\xc2\x89");  // code point 137, UTF-8 encoded
  EXPECT_EQ(IntToAIChar(0), "a");
  EXPECT_EQ(IntToAIChar(7), "h");
  EXPECT_EQ(IntToAIChar(8), "j");
  EXPECT_EQ(IntToAIChar(18), "t");
  EXPECT_EQ(IntToAIChar(24), "z");
}

TEST(SgfPoint, CoordinatesWriteAsSgfLettersWithPassAsT) {
  EXPECT_EQ(CoorToStr(3, 15), "[dp]");
  EXPECT_EQ(CoorToStr(-1, -1), "[tt]");
  // Each coordinate is converted on its own, so a lone -1 becomes "t" beside a normal letter.
  EXPECT_EQ(CoorToStr(0, -1), "[at]");
  EXPECT_EQ(PointToStr(3, 15), "dp");
  EXPECT_EQ(PointToStr(-1, -1), "tt");
  EXPECT_EQ(ToNum("dp", 0), 3);
  EXPECT_EQ(ToNum("dp", 1), 15);
  EXPECT_EQ(ToNum("A", 0), 'A' - 97);
}

TEST(SgfPoint, PointsWriteAsEngineVerticesWithNegativeCoordinatesAsPass) {
  // The row is size - Y: 19 - 15 = 4.
  EXPECT_EQ(Vertex(Stone{3, 15}, 19), "d4");
  EXPECT_EQ(Vertex(Stone{8, 0}, 19), "j19");
  EXPECT_EQ(Vertex(Stone{0, 8}, 9), "a1");
  for (const Stone& pass : {Stone{-1, -1}, Stone{-1, 4}, Stone{4, -1}, Stone{-2, 3}}) {
    EXPECT_EQ(Vertex(pass, 19), "pass") << pass.X << ", " << pass.Y;
  }
}

struct VertexCase {
  std::string text;
  int32_t size;
  std::vector<Stone> points;
};

TEST(SgfPoint, ParseMoveReadsEngineVertices) {
  // "I" and "J" both read as column 8, and a signed row is accepted: "d-1" gives Y = 19 - (-1) =
  // 20, with no check against the board.
  const std::vector<VertexCase> cases = {
      {"D4", 19, {{3, 15}}},
      {"q16", 19, {{15, 3}}},
      {"T19", 19, {{18, 0}}},
      {"A1", 19, {{0, 18}}},
      {"PASS", 19, {{-1, -1}}},
      {"pass", 19, {{-1, -1}}},
      {"Pass", 9, {{-1, -1}}},
      {"I5", 19, {{8, 14}}},
      {"J5", 19, {{8, 14}}},
      {"D4 Q16", 19, {{3, 15}, {15, 3}}},
      {"  D4\t\nQ16\r\n", 19, {{3, 15}, {15, 3}}},
      {" \t\n ", 19, {}},
      {"", 19, {}},
      {"d-1", 19, {{3, 20}}},
      {"d+4", 19, {{3, 15}}},
      {"z25", 25, {{24, 0}}},
  };
  for (const VertexCase& c : cases) {
    auto points = ParseMove(c.text, c.size);
    ASSERT_TRUE(points.ok()) << c.text;
    EXPECT_EQ(*points, c.points) << c.text;
  }
}

TEST(SgfPoint, ParseMoveFailsOnARowThatIsNoNumber) {
  // "D 4" splits into two words, so "D" has no row; "\v" does not separate words. One bad word
  // fails the whole text.
  for (const char* text : {"D4 X", "resign", "D", "D4x", "D 4", "D4\vQ16"}) {
    auto points = ParseMove(text, 19);
    ASSERT_FALSE(points.ok()) << text;
    EXPECT_NE(points.error().text.find("row number"), std::string::npos) << text;
  }
}

TEST(SgfPoint, EveryVertexBuiltFromAPointReadsBackAsThatPoint) {
  // 25 columns use up the letters, since "i" is skipped.
  for (int32_t size = 1; size <= 25; ++size) {
    for (int32_t x = 0; x < size; ++x) {
      for (int32_t y = 0; y < size; ++y) {
        std::string vertex = Vertex(Stone{x, y}, size);
        auto points = ParseMove(vertex, size);
        ASSERT_TRUE(points.ok()) << vertex;
        ASSERT_EQ(*points, (std::vector<Stone>{Stone{x, y}})) << vertex << " on " << size;
      }
    }
  }
}

}  // namespace
}  // namespace orvex::sgf
