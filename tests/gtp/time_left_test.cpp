/*
 * Drives SendTimeLeft against a scripted fake engine and compares the commands that engine
 * recorded with the exact text expected. A test writes the engine's answers as a script, starts a
 * client over it, sends the time left, and looks at the result: an error when the engine refuses,
 * otherwise a flag telling whether the command went out. The last test runs GNU Go instead, where
 * the result and a move generated afterwards are the evidence.
 */
#include "gtp/time_left.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "engine_fixture.h"

namespace orvex::gtp {
namespace {

using enum sgf::Colour;
using std::chrono::milliseconds;
using testing::EngineTest;

constexpr milliseconds kAnswerLimit{20'000};

class TimeLeftTest : public EngineTest {
 protected:
  std::unique_ptr<GTPClient> StartClient(std::string_view script) {
    // "serve" is appended directly, so `script` has to end with its own newline. The "\\n\\n" in
    // the answers stays escaped, which keeps a whole GTP reply on one script line.
    auto conn = StartFake("record " + RecordPath() + "\n" + std::string(script) + "serve\n");
    return conn ? NewGtpClient(conn) : nullptr;
  }
};

TEST_F(TimeLeftTest, IsSentToAnEngineThatKnowsItWhichIsAskedOnce) {
  auto client = StartClient("answer known_command = true\\n\\n\n");
  ASSERT_TRUE(client);
  auto in_main_time = SendTimeLeft(*client, kWhite, 125, 0, kAnswerLimit);
  auto in_byo_yomi = SendTimeLeft(*client, kBlack, 30, 2, kAnswerLimit);
  ASSERT_TRUE(in_main_time.ok()) << in_main_time.error().text;
  ASSERT_TRUE(in_byo_yomi.ok()) << in_byo_yomi.error().text;
  EXPECT_TRUE(*in_main_time);
  EXPECT_TRUE(*in_byo_yomi);
  // The client's start accounts for protocol_version. Two sends produce a single known_command, so
  // the first answer was kept.
  EXPECT_EQ(Recorded(),
            "protocol_version\nknown_command time_left\n"
            "time_left white 125 0\ntime_left black 30 2\n");
}

TEST_F(TimeLeftTest, IsLeftOutForAnEngineThatDoesNotKnowItWhichIsAskedOnce) {
  for (const char* answer : {"= false\\n\\n", "? unknown command\\n\\n"}) {
    SCOPED_TRACE(answer);
    // Clients append to the same record, so the second answer's pass would otherwise still see the
    // first one's lines.
    std::filesystem::remove(RecordPath());
    auto client = StartClient(std::string("answer known_command ") + answer + "\n");
    ASSERT_TRUE(client);
    for (int i = 0; i < 2; ++i) {
      auto sent = SendTimeLeft(*client, kBlack, 60, 0, kAnswerLimit);
      ASSERT_TRUE(sent.ok()) << sent.error().text;
      // Leaving the command out counts as success with the value false, not as an error.
      EXPECT_FALSE(*sent);
    }
    EXPECT_TRUE(client->Custom("boardsize 9").ok());
    EXPECT_EQ(Recorded(), "protocol_version\nknown_command time_left\nboardsize 9\n");
  }
}

TEST_F(TimeLeftTest, EachEngineIsAskedForItself) {
  auto knows = StartClient("answer known_command = true\\n\\n\n");
  ASSERT_TRUE(knows);
  ASSERT_TRUE(SendTimeLeft(*knows, kBlack, 10, 0, kAnswerLimit).ok());
  // Had the answer been shared between clients, this engine would not be asked and would be sent a
  // time_left it does not know.
  auto restarted = StartClient("answer known_command = false\\n\\n\n");
  ASSERT_TRUE(restarted);
  auto sent = SendTimeLeft(*restarted, kBlack, 10, 0, kAnswerLimit);
  ASSERT_TRUE(sent.ok());
  EXPECT_FALSE(*sent);
  EXPECT_EQ(Recorded(),
            "protocol_version\nknown_command time_left\ntime_left black 10 0\n"
            "protocol_version\nknown_command time_left\n");
}

TEST_F(TimeLeftTest, ARefusedTimeLeftIsTheError) {
  auto client =
      StartClient("answer known_command = true\\n\\n\nanswer time_left ? bad time\\n\\n\n");
  ASSERT_TRUE(client);
  auto sent = SendTimeLeft(*client, kWhite, -1, 0, kAnswerLimit);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().text, "ERROR: GTP Command failed:bad time");
}

TEST(TimeLeftGnuGo, GnuGoKnowsTimeLeftAndTakesIt) {
  auto conn = NewConnectionByPath(std::string(GNUGO_PATH) + " --mode gtp");
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  auto client = NewGtpClient(*conn);
  ASSERT_TRUE(client->TimeSetting(600, 30, 1).ok());
  for (auto [color, seconds, periods] : {std::tuple{kBlack, 540, 0}, std::tuple{kWhite, 25, 1}}) {
    SCOPED_TRACE(sgf::EngineWord(color));
    auto sent = SendTimeLeft(*client, color, seconds, periods, kAnswerLimit);
    ASSERT_TRUE(sent.ok()) << sent.error().text;
    EXPECT_TRUE(*sent);
  }
  auto move = client->GenMove(kBlack);
  ASSERT_TRUE(move.ok()) << move.error().text;
}

}  // namespace
}  // namespace orvex::gtp
