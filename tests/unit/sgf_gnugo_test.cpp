// Plays random legal games into the record and into GNU Go, and compares the boards after every
// move. GNU Go knows the capture, suicide and simple-ko rules, so it must also refuse every move
// the record refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "go/colour.h"
#include "go/sgf_reader.h"
#include "gtp/connection.h"

namespace orvex::sgf {
namespace {

// The engine word of a record colour; the games here hold black and white moves only.
std::string EngineWordOf(int32_t colour) {
  return std::string(EngineWord(*ColourOfRecord(colour)));
}

// A point whose every neighbour holds the mover's colour: filling it is never tried, so random
// games come to an end.
bool IsOwnEye(const Position& position, int32_t x, int32_t y, int32_t colour) {
  for (const Stone& next : position.Neighbar4(x, y)) {
    if (position.GetPosition(next.X, next.Y) != colour) return false;
  }
  return true;
}

std::vector<Stone> SortedStones(std::vector<Stone> stones) {
  std::sort(stones.begin(), stones.end(),
            [](const Stone& a, const Stone& b) { return std::tie(a.X, a.Y) < std::tie(b.X, b.Y); });
  return stones;
}

std::vector<Stone> StonesOf(const Position& position, int32_t colour) {
  std::vector<Stone> stones;
  for (int32_t x = 0; x < position.Size(); ++x) {
    for (int32_t y = 0; y < position.Size(); ++y) {
      if (position.GetPosition(x, y) == colour) stones.push_back(Stone{x, y});
    }
  }
  return stones;
}

struct Tally {
  int moves = 0;
  int captures = 0;
  int ko_refusals = 0;
  int suicide_refusals = 0;
};

class GnuGoOracle {
 public:
  explicit GnuGoOracle(gtp::GTPConnection& engine) : engine_(engine) {}

  void CheckBoardsAgree(const Kifu& kifu) {
    for (int32_t colour : {B, W}) {
      auto listed = engine_.Exec("list_stones " + EngineWordOf(colour));
      ASSERT_TRUE(listed.ok());
      auto points = ParseMove(*listed, kifu.Size());
      ASSERT_TRUE(points.ok()) << *listed;
      ASSERT_EQ(SortedStones(*points), StonesOf(kifu.CurPos(), colour));
    }
    // GNU Go counts the stones the given colour has captured.
    auto by_black = engine_.Exec("captures black");
    auto by_white = engine_.Exec("captures white");
    ASSERT_TRUE(by_black.ok() && by_white.ok());
    ASSERT_EQ(*by_black, std::to_string(kifu.CurPos().BlackCap()));
    ASSERT_EQ(*by_white, std::to_string(kifu.CurPos().WhiteCap()));
  }

  // A move the record refused: GNU Go must refuse it too.
  void CheckRefusal(const Kifu& kifu, const Stone& move, Tally& tally) {
    bool ko_retake = !kifu.CurPos().CheckKO(move.X, move.Y, RecordValue(move.C), 1);
    (ko_retake ? tally.ko_refusals : tally.suicide_refusals)++;
    auto legal = engine_.Exec("is_legal " + EngineWordOf(RecordValue(move.C)) + " " +
                              Vertex(move, kifu.Size()));
    ASSERT_TRUE(legal.ok());
    EXPECT_EQ(*legal, "0") << "GNU Go allows " << Vertex(move, kifu.Size());
  }

  void PlayRandomGame(int32_t size, unsigned seed, Tally& tally) {
    ASSERT_TRUE(engine_.Exec("boardsize " + std::to_string(size)).ok());
    ASSERT_TRUE(engine_.Exec("clear_board").ok());
    Kifu kifu = ParseSgf("(;SZ[" + std::to_string(size) + "])");
    kifu.Last();
    std::mt19937 random(seed);
    int passes = 0;
    const int move_limit = 3 * size * size;
    int32_t colour = B;
    for (int move = 0; passes < 2 && move < move_limit; ++move, colour = -colour) {
      std::vector<Stone> candidates;
      for (const Stone& point : StonesOf(kifu.CurPos(), Empty)) {
        if (!IsOwnEye(kifu.CurPos(), point.X, point.Y, colour)) {
          candidates.push_back(Stone{point.X, point.Y, ColourOfRecord(colour)});
        }
      }
      std::shuffle(candidates.begin(), candidates.end(), random);
      const int64_t captured_before = kifu.CurPos().BlackCap() + kifu.CurPos().WhiteCap();
      Stone chosen{-1, -1, ColourOfRecord(colour)};
      for (const Stone& candidate : candidates) {
        if (kifu.Play(candidate)) {
          chosen = candidate;
          break;
        }
        CheckRefusal(kifu, candidate, tally);
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (chosen.X < 0) {
        ASSERT_TRUE(kifu.Play(chosen));
      }
      passes = chosen.X < 0 ? passes + 1 : 0;
      auto played = engine_.Exec("play " + EngineWordOf(colour) + " " + Vertex(chosen, size));
      ASSERT_TRUE(played.ok()) << "GNU Go refuses " << Vertex(chosen, size) << ": "
                               << played.error().text;
      CheckBoardsAgree(kifu);
      if (::testing::Test::HasFatalFailure()) return;
      ++tally.moves;
      if (kifu.CurPos().BlackCap() + kifu.CurPos().WhiteCap() > captured_before) ++tally.captures;
    }
  }

 private:
  gtp::GTPConnection& engine_;
};

struct OracleCase {
  int32_t size;
  int games;
};

TEST(SgfGnuGo, RandomGamesKeepTheSameBoardAsGnuGo) {
  auto engine = gtp::NewConnection("/usr/games/gnugo", {"--mode", "gtp"});
  ASSERT_TRUE(engine.ok()) << engine.error().text;
  GnuGoOracle oracle(**engine);
  for (OracleCase c : {OracleCase{9, 200}, OracleCase{19, 20}}) {
    Tally tally;
    for (int game = 0; game < c.games; ++game) {
      oracle.PlayRandomGame(c.size, static_cast<unsigned>(1000 * c.size + game), tally);
      if (HasFatalFailure()) return;
    }
    // The games must have exercised what they are meant to check.
    EXPECT_GT(tally.captures, c.games);
    EXPECT_GT(tally.ko_refusals, 0);
    EXPECT_GT(tally.suicide_refusals, 0);
    std::printf("%dx%d: %d games, %d moves, %d capturing moves, %d ko and %d suicide refusals\n",
                c.size, c.size, c.games, tally.moves, tally.captures, tally.ko_refusals,
                tally.suicide_refusals);
  }
}

}  // namespace
}  // namespace orvex::sgf
