/*
 * Drives a GTPClient against a scripted fake engine and checks both directions: the command text
 * each operation writes, and how answers, refusals and an ended engine come back to the caller.
 * Each test hands StartClient a script that tells the fake what to read, answer or print, then
 * calls the client and compares. A protocol_version exchange goes out before the operations under
 * test, so a script that answers by hand must serve it first.
 */
#include "gtp/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace orvex::gtp {
namespace {

using enum sgf::Colour;
using testing::EngineTest;

class ClientTest : public EngineTest {
 protected:
  // Passes a failed start on as a null client, so each test asserts on the pointer before using
  // it.
  std::unique_ptr<GTPClient> StartClient(std::string_view script) {
    auto conn = StartFake(script);
    return conn ? NewGtpClient(conn) : nullptr;
  }
};

struct CommandCase {
  std::function<void(GTPClient&)> call;
  std::string line;
};

TEST_F(ClientTest, EachOperationWritesItsCommandLine) {
  // Komi is written in the shortest text that names the float: 6.0f gives "6", and 0.1f gives
  // "0.1" rather than the longer digits of its double value. The 42 given to LoadSgf does not
  // appear in its line. Quit stays last because exchanges after it fail.
  const std::vector<CommandCase> cases = {
      {[](GTPClient& c) { (void)c.KnowCommand("kgs-time_settings"); },
       "known_command kgs-time_settings"},
      {[](GTPClient& c) { (void)c.GenMove(kBlack); }, "genmove black"},
      {[](GTPClient& c) { (void)c.GenMove(kWhite); }, "genmove white"},
      {[](GTPClient& c) { (void)c.Komi(7.5f); }, "komi 7.5"},
      {[](GTPClient& c) { (void)c.Komi(-6.5f); }, "komi -6.5"},
      {[](GTPClient& c) { (void)c.Komi(0.1f); }, "komi 0.1"},
      {[](GTPClient& c) { (void)c.Komi(6.0f); }, "komi 6"},
      {[](GTPClient& c) { (void)c.Custom("showboard  now"); }, "showboard  now"},
      {[](GTPClient& c) { (void)c.Handicap(4); }, "fixed_handicap 4"},
      {[](GTPClient& c) { (void)c.Move(kWhite, "pass"); }, "play white pass"},
      {[](GTPClient& c) { (void)c.Move(kBlack, "Q16"); }, "play black Q16"},
      {[](GTPClient& c) { (void)c.LoadSgf("game.sgf", 42); }, "loadsgf game.sgf"},
      {[](GTPClient& c) { (void)c.FinalStatusList("dead"); }, "final_status_list dead"},
      {[](GTPClient& c) { (void)c.SetLevel(10); }, "level 10"},
      {[](GTPClient& c) { (void)c.SetRandomSeed(-12); }, "set_random_seed -12"},
      {[](GTPClient& c) { (void)c.BoardSize(19); }, "boardsize 19"},
      {[](GTPClient& c) { (void)c.ShowBoard(); }, "showboard"},
      {[](GTPClient& c) { (void)c.ClearBoard(); }, "clear_board"},
      {[](GTPClient& c) { (void)c.PrintSgf(); }, "printsgf"},
      {[](GTPClient& c) { (void)c.TimeSetting(600, 30, 1); }, "time_settings 600 30 1"},
      {[](GTPClient& c) { (void)c.TimeSetting(-5, 0, -1); }, "time_settings -5 0 -1"},
      {[](GTPClient& c) { (void)c.KGSTimeSetting(1200, 30, 3); },
       "kgs-time_settings byoyomi 1200 30 3"},
      {[](GTPClient& c) { (void)c.FinalScore(); }, "final_score"},
      {[](GTPClient& c) { (void)c.Quit(); }, "Quit"},
  };
  auto client = StartClient("record " + RecordPath() + "\nserve\n");
  ASSERT_TRUE(client);
  std::string expected = "protocol_version\n";
  for (const CommandCase& c : cases) {
    c.call(*client);
    expected += c.line + "\n";
  }
  // The whole log is compared at once, so a missing, extra or reordered command fails as well as a
  // misspelt one.
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(ClientTest, ReturnsTheExchangesAnswerUnchanged) {
  // The two moves are handed out in order, one per genmove: Q16 to black, then resign to white.
  auto client = StartClient("moves Q16 resign\nanswer showboard ? no board\\n\\n\nserve\n");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->ProtocolVersion(), "2");
  EXPECT_EQ(*client->GenMove(kBlack), "Q16");
  EXPECT_EQ(*client->GenMove(kWhite), "resign");
  EXPECT_EQ(*client->Move(kBlack, "D4"), "");
  auto refused = client->ShowBoard();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "ERROR: GTP Command failed:no board");
  ASSERT_TRUE(client->Quit().ok());
  // With the engine gone the exchange gathers no text, which comes back as the "len =0" failure
  // instead of a move.
  auto after_quit = client->GenMove(kBlack);
  ASSERT_FALSE(after_quit.ok());
  EXPECT_EQ(after_quit.error().text, "len =0");
}

TEST_F(ClientTest, KnowCommandIsTrueOnlyForTrueInAnyLetterCase) {
  // The doubled backslashes leave the escapes for the fake to expand, so an answer stays on one
  // script line. "=true" counts as false because its first word is not a bare "=", and "= true
  // true" because the whole answer must be the one word.
  const std::vector<std::pair<std::string, bool>> answers = {
      {"= true\\n\\n", true},       {"= TRUE\\n\\n", true},     {"= True\\r\\n\\r\\n", true},
      {"= false\\n\\n", false},     {"= yes\\n\\n", false},     {"= \\n\\n", false},
      {"= true true\\n\\n", false}, {"? unknown\\n\\n", false}, {"=true\\n\\n", false},
  };
  // The first read and out pair serves protocol_version; the loop then adds one pair per row, in
  // the order the questions are asked below.
  std::string script = "read\nout = 2\\n\\n\n";
  for (const auto& [answer, known] : answers) script += "read\nout " + answer + "\n";
  // This last read takes one more question and has no answer after it.
  auto client = StartClient(script + "read\n");
  ASSERT_TRUE(client);
  for (const auto& [answer, known] : answers) {
    EXPECT_EQ(client->KnowCommand("kgs-time_settings"), known) << answer;
  }
  // The engine has left the script: a failed exchange is false as well.
  EXPECT_FALSE(client->KnowCommand("kgs-time_settings"));
}

TEST_F(ClientTest, ProtocolVersionIsTheEnginesAnswerOrTwoWhenItFails) {
  struct VersionCase {
    const char* script;
    const char* version;
    // A refusal is an answer: the engine is ready, and its load time known.
    bool answered;
  };
  // A refusal and an early exit both give version 2, so only the load time tells these rows apart.
  const VersionCase cases[] = {
      {"read\nout = 1\\n\\n\nread\n", "1", true},
      {"read\nout ? unknown command\\n\\n\nread\n", "2", true},
      {"exit 0\n", "2", false},
  };
  for (const VersionCase& row : cases) {
    auto client = StartClient(row.script);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->ProtocolVersion(), row.version) << row.script;
    EXPECT_EQ(client->LoadTime().has_value(), row.answered) << row.script;
  }
}

TEST_F(ClientTest, ResultFollowsTheEnginesStandardError) {
  auto client = StartClient("err loading weights\\n\nerr ready\\n\nserve\n");
  ASSERT_TRUE(client);
  // Standard error arrives apart from any command exchange, so the text is polled for instead of
  // being compared once.
  EXPECT_TRUE(testing::Eventually([&] { return client->Result() == "loading weights\nready\n"; }))
      << client->Result();
}

}  // namespace
}  // namespace orvex::gtp
