/*
 * Checks how AskForMove picks a command for an engine and what it makes of the reply. With a
 * report interval it asks known_command for the kata form, then the lz form, and falls back to
 * plain genmove; an interval of 0 skips the questions. The fake engine records the commands it
 * reads, so the tests compare the whole conversation as well as the move and its analysis. A last
 * test repeats the fallback with GNU Go.
 */
#include "gtp/move_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace orvex::gtp {
namespace {

using testing::EngineTest;

class MoveRequestTest : public EngineTest {
 protected:
  // The record directive comes first so that the caller's directives and the serving that follows
  // are covered by it. Returns null when the engine did not start, which callers must check.
  std::unique_ptr<GTPClient> StartClient(const std::string& directives) {
    auto conn = StartFake("record " + RecordPath() + "\n" + directives + "serve\n");
    return conn ? NewGtpClient(conn, std::chrono::seconds(5)) : nullptr;
  }
};

constexpr std::chrono::seconds kMoveTime{5};

// The commands are those expected after the opening protocol_version, for one Black and one White
// move. An empty score_lead means that the dialect reports none.
struct DialectCase {
  std::string dialect;
  std::string commands;
  std::optional<double> score_lead;
};

TEST_F(MoveRequestTest, AsksWithTheCommandTheEngineKnowsAndReadsItsAnalysis) {
  // The lead expected for White's move follows from its win rate of 0.25: 30 * (0.25 - 0.5) =
  // -7.5. Each known_command appears once although two moves are asked for, because the answer is
  // remembered.
  const std::vector<DialectCase> cases = {
      {"kata",
       "known_command kata-genmove_analyze\nkata-genmove_analyze black 50\n"
       "kata-genmove_analyze white 50\n",
       30 * (0.25 - 0.5)},
      {"lz",
       "known_command kata-genmove_analyze\nknown_command lz-genmove_analyze\n"
       "lz-genmove_analyze black 50\nlz-genmove_analyze white 50\n",
       std::nullopt},
  };
  for (const DialectCase& c : cases) {
    // Both cases record to the same path, so the first case's commands must not be left for the
    // second comparison.
    std::filesystem::remove(RecordPath());
    auto engine = StartClient("analyze " + c.dialect + " 0.75 0.25\nmoves D4 C3\n");
    ASSERT_TRUE(engine);
    auto first = AskForMove(*engine, sgf::Colour::kBlack, 50, kMoveTime);
    auto second = AskForMove(*engine, sgf::Colour::kWhite, 50, kMoveTime);
    ASSERT_TRUE(first.ok()) << c.dialect << ": " << first.error().text;
    ASSERT_TRUE(second.ok()) << c.dialect << ": " << second.error().text;
    EXPECT_EQ(first->text, "D4") << c.dialect;
    EXPECT_EQ(second->text, "C3") << c.dialect;
    ASSERT_TRUE(second->analysis) << c.dialect;
    EXPECT_EQ(second->analysis->move, "C3");
    EXPECT_EQ(second->analysis->visits, 40);
    EXPECT_DOUBLE_EQ(second->analysis->win_rate, 0.25) << c.dialect;
    EXPECT_EQ(second->analysis->score_lead, c.score_lead) << c.dialect;
    EXPECT_EQ(second->analysis->pv, (std::vector<std::string>{"C3", "A1", "pass"}));
    // Lets go of the client, and with it the engine, before the record is read.
    engine.reset();
    EXPECT_EQ(Recorded(), "protocol_version\n" + c.commands) << c.dialect;
  }
}

TEST_F(MoveRequestTest, OfReportsArrivingWhileTheEngineThinksTheLastIsTheMovesAnalysis) {
  // A report of ten candidates every 20 ms over 100 ms of thinking: four reports, the last
  // with 400 visits for the move, each arriving in a read of its own.
  auto engine = StartClient("analyze kata 0.5\nmoves Q16\nthink 100\n");
  ASSERT_TRUE(engine);
  // The interval is in hundredths of a second: 2 is the 20 ms described above, and the 50 used
  // elsewhere is half a second.
  auto move = AskForMove(*engine, sgf::Colour::kBlack, 2, kMoveTime);
  ASSERT_TRUE(move.ok()) << move.error().text;
  EXPECT_EQ(move->text, "Q16");
  ASSERT_TRUE(move->analysis);
  EXPECT_EQ(move->analysis->move, "Q16");
  EXPECT_EQ(move->analysis->visits, 400);
  EXPECT_DOUBLE_EQ(move->analysis->win_rate, 0.5);
  ASSERT_EQ(move->analysis->pv.size(), 10u);
  EXPECT_EQ(move->analysis->pv.front(), "Q16");
}

TEST_F(MoveRequestTest, WithoutAnIntervalSendsPlainGenmoveOnly) {
  auto engine = StartClient("analyze kata 0.5\nmoves D4\n");
  ASSERT_TRUE(engine);
  auto move = AskForMove(*engine, sgf::Colour::kBlack, 0, kMoveTime);
  ASSERT_TRUE(move.ok()) << move.error().text;
  EXPECT_EQ(move->text, "D4");
  EXPECT_FALSE(move->analysis);
  engine.reset();
  EXPECT_EQ(Recorded(), "protocol_version\ngenmove black\n");
}

TEST_F(MoveRequestTest, AnEngineWithoutAnalysisGetsGenmoveAndIsAskedAboutItOnce) {
  auto engine = StartClient("moves D4 C3\n");
  ASSERT_TRUE(engine);
  auto first = AskForMove(*engine, sgf::Colour::kBlack, 50, kMoveTime);
  auto second = AskForMove(*engine, sgf::Colour::kWhite, 50, kMoveTime);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(second->text, "C3");
  EXPECT_FALSE(second->analysis);
  engine.reset();
  EXPECT_EQ(Recorded(),
            "protocol_version\nknown_command kata-genmove_analyze\n"
            "known_command lz-genmove_analyze\ngenmove black\ngenmove white\n");
}

TEST_F(MoveRequestTest, AnAnalysingEngineThatHangsRunsOutOfTheMovesTime) {
  auto engine = StartClient("analyze kata 0.5\ndelay kata-genmove_analyze 1500\n");
  ASSERT_TRUE(engine);
  // The engine delays for 1500 ms against a limit of 300 ms for this move, so the call must fail
  // by the move's own time.
  auto move = AskForMove(*engine, sgf::Colour::kBlack, 50, std::chrono::milliseconds(300));
  ASSERT_FALSE(move.ok());
  EXPECT_EQ(move.error().text, "ERROR: GTP Command timed out:kata-genmove_analyze black 50");
  ASSERT_TRUE(engine->Conn().LastOverrun());
  EXPECT_EQ(engine->Conn().LastOverrun()->command, "kata-genmove_analyze black 50");
}

TEST(GnuGoMoveRequest, WithAnalysisOnGnuGoStillPlaysByGenmove) {
  auto conn = NewConnectionByPath(std::string(GNUGO_PATH) + " --mode gtp --boardsize 9");
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  auto engine = NewGtpClient(*conn, std::chrono::seconds(10));
  auto move = AskForMove(*engine, sgf::Colour::kBlack, 50, std::chrono::seconds(30));
  ASSERT_TRUE(move.ok()) << move.error().text;
  EXPECT_FALSE(move->analysis);
  EXPECT_FALSE(move->text.empty());
  // A further command that succeeds shows that the exchange is still in step after the fallback.
  EXPECT_TRUE(engine->Move(sgf::Colour::kWhite, "pass").ok());
  EXPECT_FALSE(engine->KnowCommandRemembered("kata-genmove_analyze"));
  EXPECT_FALSE(engine->KnowCommandRemembered("lz-genmove_analyze"));
}

}  // namespace
}  // namespace orvex::gtp
