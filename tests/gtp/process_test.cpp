#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "gtp/client.h"
#include "gtp/connection.h"

namespace orvex::gtp {
namespace {

using testing::EngineTest;
using testing::Eventually;
using testing::ProcessIsGone;

class StopTest : public EngineTest {};

struct StopCase {
  std::string name;
  std::string script;
  int exit_code;
  int signal;
};

TEST_F(StopTest, EndsTheEngineByTheGentlestMeansThatWorksAndReapsIt) {
  const std::vector<StopCase> cases = {
      {"leaves at end of input", "serve\n", 0, 0},
      {"ignores end of input", "sleep 60000\n", -1, SIGTERM},
      {"ignores SIGTERM too", "ignore-sigterm\nsleep 60000\n", -1, SIGKILL},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto conn = StartFake(c.script);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->IsRunning());
    EXPECT_FALSE(conn->ExitStatus().has_value());
    conn->Stop(std::chrono::milliseconds(300));
    EXPECT_FALSE(conn->IsRunning());
    ASSERT_TRUE(conn->ExitStatus().has_value());
    EXPECT_EQ(conn->ExitStatus()->exit_code, c.exit_code);
    EXPECT_EQ(conn->ExitStatus()->signal, c.signal);
    EXPECT_TRUE(ProcessIsGone(conn->Pid()));
  }
}

TEST_F(StopTest, AbandonsARunningExchangeAndFailsLaterOnes) {
  auto conn = StartFake("read\nsleep 60000\n");
  ASSERT_TRUE(conn);
  std::string waiting_answer;
  std::jthread waiting([&] {
    auto answer = conn->Exec("genmove black");
    waiting_answer = answer ? *answer : answer.error().text;
  });
  conn->Stop(std::chrono::milliseconds(100));
  waiting.join();
  EXPECT_EQ(waiting_answer, "len =0");
  auto later = conn->Exec("genmove black");
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().text, "len =0");
}

TEST_F(StopTest, DestroyingTheConnectionLeavesNoProcess) {
  auto conn = StartFake("serve\n");
  ASSERT_TRUE(conn);
  pid_t pid = conn->Pid();
  ASSERT_TRUE(conn->Exec("boardsize 19").ok());
  conn.reset();
  EXPECT_TRUE(ProcessIsGone(pid));
}

TEST_F(StopTest, AnEngineThatEndsByItselfIsReapedAtOnce) {
  auto conn = StartFake("exit 7\n");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->WaitForEnd(std::chrono::seconds(20)));
  EXPECT_EQ(conn->ExitStatus()->exit_code, 7);
  EXPECT_TRUE(ProcessIsGone(conn->Pid()));
}

// Nobody asks how the engine is: its reader of standard error reaps it, so no zombie is left
// waiting for the next command (a zombie keeps its /proc entry).
TEST_F(StopTest, AnEngineThatEndsWhileNobodyAsksIsReapedByItsErrorReader) {
  auto client = NewGtpClient(StartFake("exit 3\n"));
  ASSERT_TRUE(client);
  const pid_t pid = client->Conn().Pid();
  EXPECT_TRUE(
      Eventually([pid] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }));
}

TEST_F(StopTest, TheEngineGetsTheDefaultSigpipeDisposition) {
  // This program ignores SIGPIPE; an engine writing to a closed pipe must still die of it.
  // Close() shuts the engine's input and then, at once, its output; the engine writes a little
  // after it sees the end of its input.
  auto conn = StartFake("wait-eof\nsleep 200\nout = late\\n\\n\nsleep 60000\n");
  ASSERT_TRUE(conn);
  conn->Close();
  ASSERT_TRUE(conn->WaitForEnd(std::chrono::seconds(20)));
  EXPECT_EQ(conn->ExitStatus()->signal, SIGPIPE);
}

}  // namespace
}  // namespace orvex::gtp
