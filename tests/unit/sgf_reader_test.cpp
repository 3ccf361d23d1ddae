#include "go/sgf_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pattern_sgf_reader.h"
#include "record_difference.h"
#include "sgf_test_support.h"

namespace orvex::sgf {
namespace {

using testing::Describe;

// The program's reader and the reader by regular expressions it replaced: every case of the
// table below holds for both.
struct Reader {
  std::string name;
  Kifu (*read)(std::string_view);
};
const Reader kReaders[] = {{"hand-written", ParseSgf}, {"patterns", oracle::ParseSgfByPatterns}};

struct ReadCase {
  std::string name;
  std::string text;
  int32_t size;
  float komi;
  int64_t handicap;
  int64_t node_count;
  std::string tree;
};

bool ParentsPointUp(const Node& node) {
  for (const Node* child : node.Childrens) {
    if (child->Parent != &node || !ParentsPointUp(*child)) return false;
  }
  return true;
}

TEST(SgfReader, ReadsMovesSetupAndGameSettings) {
  const std::vector<ReadCase> cases = {
      {"handicap game", "(;SZ[19]KM[6.5]HA[2]AB[pd][dp];W[qp])", 19, 6.5f, 2, 3,
       "-{B15,3 B3,15}[W16,15]"},
      {"variations", "(;SZ[9];B[aa](;W[bb])(;W[cc];B[dd]))", 9, 7.5f, 0, 4,
       "-[B0,0[W1,1|W2,2[B3,3]]]"},
      {"nested variations", "(;SZ[9](;B[aa](;W[bb])(;W[cc]))(;B[dd]))", 9, 7.5f, 0, 4,
       "-[B0,0[W1,1|W2,2]|B3,3]"},
      {"empty value is a pass", "(;SZ[19];B[])", 19, 7.5f, 0, 1, "-[B-1,-1]"},
      {"tt is a pass up to 19", "(;B[tt];W[tt])", 19, 7.5f, 0, 2, "B-1,-1[W-1,-1]"},
      {"tt is a point beyond 19", "(;SZ[21];B[tt])", 21, 7.5f, 0, 1, "-[B19,19]"},
      {"SZ after the moves comes too late for them", "(;B[tt]SZ[21])", 21, 7.5f, 0, 1, "B-1,-1"},
      {"unreadable numbers keep their defaults", "(;SZ[abc]KM[x]HA[two])", 19, 7.5f, 0, 0, "-"},
      {"size 0 is 19", "(;SZ[0])", 19, 7.5f, 0, 0, "-"},
      {"a size beyond what SGF can name is 19", "(;SZ[53])", 19, 7.5f, 0, 0, "-"},
      {"other properties leave no trace", "(;C[a comment]PB[name]RE[B+R];B[aa]N[x])", 19, 7.5f, 0,
       1, "-[B0,0]"},
      {"backslash-bang-backslash is removed", "(;B[a\\!\\b])", 19, 7.5f, 0, 1, "B0,1"},
      {"white space between values loses the second", "(;AB[aa] [bb])", 19, 7.5f, 0, 1, "-{B0,0}"},
      {"white space before identifiers and values", "(; SZ [9] ;\n B\n[cc]\tW[dd])", 9, 7.5f, 0, 2,
       "-[W3,3]"},
      {"an escaped bracket stays in the value", "(;C[a\\]b];B[cc])", 19, 7.5f, 0, 1, "-[B2,2]"},
      {"a lowercase identifier ends the node", "(;B[aa]Bx[cc]W[dd])", 19, 7.5f, 0, 1, "B0,0"},
      {"a node without parentheses is the root", ";B[aa]", 19, 7.5f, 0, 1, "B0,0"},
      {"no node at all", "no game here", 19, 7.5f, 0, 0, "-"},
      {"empty text", "", 19, 7.5f, 0, 0, "-"},
      {"a second game tree reuses the root", "(;SZ[9];B[aa])(;W[bb];B[cc])", 9, 7.5f, 0, 3,
       "W1,1[B0,0|B2,2]"},
      {"a closing parenthesis without an opening one is skipped", ");B[aa])(;W[bb])", 19, 7.5f, 0,
       2, "B0,0[W1,1]"},
      {"one-letter values are skipped", "(;AB[a][bb];B[c];W[dd])", 19, 7.5f, 0, 2,
       "-{B1,1}[-[W3,3]]"},
      {"several moves in a node keep the last", "(;B[aa][bb])", 19, 7.5f, 0, 2, "B1,1"},
      {"uppercase letters give negative coordinates", "(;B[Aa])", 19, 7.5f, 0, 1, "B-32,0"},
      {"a Latin-1 byte inside a value", "(;SZ[9];C[caf\xe9]B[cc];W[dd]C[\xe9;B[aa]])", 9, 7.5f, 0,
       2, "-[B2,2[W3,3]]"},
      {"negative and fractional komi", "(;KM[-0.5]HA[+3])", 19, -0.5f, 3, 0, "-"},
      {"komi out of range", "(;KM[1e99])", 19, 7.5f, 0, 0, "-"},
      {"hexadecimal komi", "(;KM[0x10])", 19, 7.5f, 0, 0, "-"},
      {"the first value of each property counts", "(;SZ[9]SZ[13]KM[5]KM[6]HA[1][2])", 13, 6.0f, 1,
       0, "-"},
  };
  for (const Reader& reader : kReaders) {
    for (const ReadCase& c : cases) {
      SCOPED_TRACE(reader.name + ": " + c.name);
      Kifu kifu = reader.read(c.text);
      EXPECT_EQ(kifu.Size(), c.size);
      EXPECT_EQ(kifu.Komi(), c.komi);
      EXPECT_EQ(kifu.Handicap(), c.handicap);
      EXPECT_EQ(kifu.NodeCount(), c.node_count);
      EXPECT_EQ(Describe(*kifu.Root()), c.tree);
      EXPECT_TRUE(ParentsPointUp(*kifu.Root()));
      EXPECT_EQ(kifu.SgfStr(), c.text);
      EXPECT_EQ(kifu.CurColor(), Colour::kBlack);
      EXPECT_EQ(kifu.CurNode(), nullptr);
    }
  }
}

// Where values end and what they keep: the corners of the grammar, each checked by its tree and,
// field for field, against the reader by regular expressions.
TEST(SgfReader, ValuesEndWhereThePatternsEndThem) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      // "[]" closes at once; the stray "]" after it ends the node.
      {"(;B[]]W[cc])", "B-1,-1"},
      {"(;B[]W[cc])", "W2,2"},
      // A "]" after a backslash does not close, even after an escaped backslash.
      {R"sgf((;C[\\]B[cc]))sgf", "-"},
      {R"sgf((;C[\]]B[cc]))sgf", "B2,2"},
      {R"sgf((;B[aa]C[x\];W[bb]))sgf", "B0,0"},
      {"(;C[a]]B[cc])", "-"},
      // Backslash-bang-backslash goes in one left-to-right pass: "a!\b", then "cc".
      {R"sgf((;B[a\!\!\b]))sgf", "B0,-64"},
      {R"sgf((;B[\!\\!\cc]))sgf", "B2,2"},
      {"(;AB[aa][bb]\n[cc])", "-{B0,0 B1,1}"},
      {"(;AB\t[aa]  AW [bb];W[cc])", "-{B0,0 W1,1}[W2,2]"},
      // A value runs on to the next "]" however far; one that never closes ends the node.
      {"(;B[aa]C[runs on;W[bb];B[cc]", "B0,0[B2,2]"},
      {"(;B[aa]C[never closes;W[bb", "B0,0[-]"},
      {"(;C[a)b];B[cc])", "-[B2,2]"},
      {"(;B[cc]C[(;W[dd])])", "B2,2"},
      {"(;B[aa]c[x];W[bb])", "B0,0[W1,1]"},
      {"(;B[aa]B C[x];W[bb])", "B0,0[W1,1]"},
      {"(;B[aa]\x01W[bb])", "B0,0"},
      {"(;B[(];W[)])", "-[-]"},
      {"(;C[\x80\xff\x00]W[bb])"s, "W1,1"},
      // After the outermost ")" the next node text is the root again.
      {"(;B[aa](;W[bb]))(;W[cc])", "W2,2[W1,1]"},
      {"((;B[aa]))))(;W[bb])", "W1,1"},
      {"(;B[aa];;W[bb])", "B0,0[-[W1,1]]"},
  };
  for (const auto& [text, tree] : cases) {
    SCOPED_TRACE(text);
    Kifu kifu = ParseSgf(text);
    EXPECT_EQ(Describe(*kifu.Root()), tree);
    EXPECT_EQ(oracle::RecordDifference(kifu, oracle::ParseSgfByPatterns(text)), "");
  }
}

// A value that never closes makes a backtracking matcher take exponential time; this one must
// come back (the test's time limit is the check).
TEST(SgfReader, AnUnclosedValueIsReadInLinearTime) {
  std::string text = "(;B[cc]C[";
  for (int i = 0; i < 100000; ++i) text += " \t";
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    Kifu kifu = reader.read(text + ")");
    EXPECT_EQ(Describe(*kifu.Root()), "B2,2");
  }
}

// Each node of this text opens a value that never closes; a reader that looks for the end of
// each anew takes quadratic time.
TEST(SgfReader, ManyUnclosedValuesAreReadInLinearTime) {
  std::string text = "(;B[cc]";
  for (int i = 0; i < 200000; ++i) text += ";C[";
  Kifu kifu = ParseSgf(text);
  EXPECT_EQ(kifu.NodeCount(), 1);
  EXPECT_EQ(kifu.Root()->C, Colour::kBlack);
  int depth = 0;
  for (const Node* node = kifu.Root(); !node->Childrens.empty(); node = node->Childrens.front()) {
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
}

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(ORVEX_SGF_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The moves of a fixture in the order they stand in the text, found without the reader: every
// ";B[" or ";W[" (the fixtures write moves only that way).
std::vector<std::string> MovesInText(const std::string& text) {
  std::vector<std::string> moves;
  for (size_t pos = text.find(';'); pos != std::string::npos; pos = text.find(';', pos + 1)) {
    if (text.compare(pos + 1, 2, "B[") != 0 && text.compare(pos + 1, 2, "W[") != 0) continue;
    size_t end = text.find(']', pos);
    moves.push_back(text.substr(pos + 1, end - pos - 1));
  }
  return moves;
}

// The moves of a tree in depth-first order, written as MovesInText finds them (the fixtures are
// at most 19 x 19 and write a pass as tt).
void MovesInTree(const Node& node, std::vector<std::string>& moves) {
  if (node.C.has_value()) moves.push_back(node.GetColor() + "[" + PointToStr(node.X, node.Y));
  for (const Node* child : node.Childrens) MovesInTree(*child, moves);
}

struct FixtureCase {
  std::string file;
  int32_t size;
  float komi;
  int64_t handicap;
  size_t moves;
  size_t main_line;
};

TEST(SgfReader, RealWorldRecordsLoseNoMove) {
  const std::vector<FixtureCase> cases = {
      {"gnugo_19.sgf", 19, 6.5f, 0, 60, 60},
      {"handicap_fox.sgf", 19, 0.5f, 4, 41, 41},
      {"variations_9.sgf", 9, 7.0f, 0, 21, 13},
      {"latin1_13.sgf", 13, 5.5f, 0, 25, 25},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string text = ReadFixture(c.file);
    ASSERT_FALSE(text.empty());
    Kifu kifu = ParseSgf(text);
    EXPECT_EQ(oracle::RecordDifference(kifu, oracle::ParseSgfByPatterns(text)), "");
    EXPECT_EQ(kifu.Size(), c.size);
    EXPECT_EQ(kifu.Komi(), c.komi);
    EXPECT_EQ(kifu.Handicap(), c.handicap);
    std::vector<std::string> in_tree;
    MovesInTree(*kifu.Root(), in_tree);
    EXPECT_EQ(in_tree.size(), c.moves);
    EXPECT_EQ(in_tree, MovesInText(text));

    kifu.Last();
    int64_t depth = 0;
    for (const Node* node = kifu.CurNode(); node->Parent != nullptr; node = node->Parent) ++depth;
    EXPECT_EQ(static_cast<size_t>(depth), c.main_line);
  }
}

}  // namespace
}  // namespace orvex::sgf
