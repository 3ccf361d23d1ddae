// Engines that hang on "genmove" or answer it slowly (the fake engine's hang and delay
// directives), as a connection with deadlines meets them.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gtp/connection.h"

namespace orvex::gtp {
namespace {

using std::chrono::milliseconds;
using testing::EngineTest;
using testing::ProcessIsGone;

class HungEngineTest : public EngineTest {};

// A generous limit for answers that should come, so a slow machine does not fail the test; the two
// short limits below are meant to run out.
constexpr milliseconds kAnswerLimit{20'000};
constexpr milliseconds kHangLimit{300};
constexpr milliseconds kGrace{300};
constexpr char kTimedOut[] = "ERROR: GTP Command timed out:genmove black";

struct HangCase {
  std::string name;
  std::string script;
  int answered;     // genmoves answered before the one that hangs
  int stop_signal;  // the signal that ends it in the staged stop
};

TEST_F(HungEngineTest, HangsOnTheChosenGenmoveAndIsEndedByTheStagedStop) {
  const std::vector<HangCase> cases = {
      {"hangs on the third genmove", "moves D4 Q16\nhang-genmove 3\nserve\n", 2, SIGTERM},
      {"hangs on every genmove", "hang-genmove 1\nserve\n", 0, SIGTERM},
      {"ignores SIGTERM while hanging", "hang-genmove 2\nhang-ignores-sigterm\nserve\n", 1,
       SIGKILL},
  };
  for (const HangCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto conn = StartFake(c.script);
    ASSERT_TRUE(conn);
    // Only genmoves count towards the hang. With "hang-genmove 3" the loop sends two genmoves and
    // two plays, and the fifth command, which is the third genmove, gets no answer.
    for (int i = 0; i < c.answered; ++i) {
      EXPECT_TRUE(conn->Exec("genmove black", kAnswerLimit).ok()) << i;
      EXPECT_TRUE(conn->Exec("play white pass", kAnswerLimit).ok()) << i;
    }
    auto hung = conn->Exec("genmove black", kHangLimit);
    ASSERT_FALSE(hung.ok());
    EXPECT_EQ(hung.error().text, kTimedOut);
    // A hanging engine does not leave when its input closes, so the stop goes on to SIGTERM, and
    // to SIGKILL for the script that ignores SIGTERM.
    conn->Stop(kGrace);
    ASSERT_TRUE(conn->ExitStatus().has_value());
    EXPECT_EQ(conn->ExitStatus()->signal, c.stop_signal);
    EXPECT_TRUE(ProcessIsGone(conn->Pid()));
  }
}

TEST_F(HungEngineTest, IgnoresSigtermOnlyOnceHanging) {
  // Just one genmove is sent, so the engine is still serving when it is stopped; it leaves with
  // exit code 0 and no signal is needed.
  auto conn = StartFake("hang-genmove 2\nhang-ignores-sigterm\nserve\n");
  ASSERT_TRUE(conn);
  EXPECT_TRUE(conn->Exec("genmove black", kAnswerLimit).ok());
  conn->Stop(kGrace);
  ASSERT_TRUE(conn->ExitStatus().has_value());
  EXPECT_EQ(conn->ExitStatus()->exit_code, 0);
  EXPECT_EQ(conn->ExitStatus()->signal, 0);
}

TEST_F(HungEngineTest, WithAMarkerFileOnlyTheFirstEngineFromTheScriptHangs) {
  // The script is written once and started three times, so all runs name the same marker file in
  // the test's directory. Run 0 hangs; runs 1 and 2 find the marker and answer D4.
  const std::string script =
      WriteScript("moves D4\nhang-genmove 1 " + (dir_.path() / "hung-once").string() + "\nserve\n");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    auto conn = NewConnection(FAKE_ENGINE_PATH, {script});
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    auto answer = (*conn)->Exec("genmove black", run == 0 ? kHangLimit : kAnswerLimit);
    if (run == 0) {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().text, kTimedOut);
    } else {
      ASSERT_TRUE(answer.ok()) << answer.error().text;
      EXPECT_EQ(*answer, "D4");
    }
    (*conn)->Stop(kGrace);
  }
}

TEST_F(HungEngineTest, ASlowEngineAnswersAfterItsDelay) {
  auto conn = StartFake("delay genmove 400\nmoves C3\nserve\n");
  ASSERT_TRUE(conn);
  // The clock starts before the command is sent, so the measured time includes the engine's whole
  // delay of 400 ms.
  const auto asked = std::chrono::steady_clock::now();
  auto answer = conn->Exec("genmove black", kAnswerLimit);
  const auto waited = std::chrono::steady_clock::now() - asked;
  ASSERT_TRUE(answer.ok()) << answer.error().text;
  EXPECT_EQ(*answer, "C3");
  EXPECT_GE(waited, milliseconds(400));
  auto other = conn->Exec("boardsize 9", kAnswerLimit);
  EXPECT_TRUE(other.ok());
}

}  // namespace
}  // namespace orvex::gtp
