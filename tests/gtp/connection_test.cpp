/*
 * Checks the exact text that a GTP connection gives back for each exchange, from plain answers to
 * time-outs, engine exits and failed starts. Most tests hand StartFake a script that the fake
 * engine follows line by line: "read" waits for a command, and the "out" after it is what Exec has
 * to interpret. Standard error takes a path of its own, with a second thread inside GetOtherInfo
 * while the test thread calls Exec. Many scripts end in a spare "read", which keeps the engine
 * alive and waiting while the checks run.
 */
#include "gtp/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace orvex::gtp {
namespace {

using testing::EngineTest;

class ConnectionTest : public EngineTest {};

struct ExchangeCase {
  std::string name;
  std::string script;  // what the engine does after reading the command
  bool ok;
  std::string text;  // the answer, or the error text
};

TEST_F(ConnectionTest, ClassifiesWhatTheEngineWritesByteForByte) {
  // A doubled backslash before n reaches the script as an escape that the engine writes out as a
  // line feed, while a single one ends the directive. The first case thus sends "= D4" and an
  // empty line, and the empty line ends the answer.
  const std::vector<ExchangeCase> cases = {
      {"plain answer", "out = D4\\n\\n", true, "D4"},
      {"empty answer", "out =\\s\\n\\n", true, ""},
      {"mark without space", "out =\\n\\n", false, "ERROR: Unrecognized answer: =\n"},
      {"CR LF endings", "out = D4\\r\\n\\r\\n", true, "D4"},
      {"blank lines first", "out \\n\\r\\n\\n= D4\\n\\n", true, "D4"},
      {"answer with id", "out =12 D4\\n\\n", false, "ERROR: Unrecognized answer: =12 D4\n"},
      {"Leela line", "out Leela: 1234\\n= Q16\\n\\n", true, "Q16"},
      {"other output first", "out info\\n= Q16\\n\\n", false,
       "ERROR: Unrecognized answer: info\n= Q16\n"},
      {"multi-line", "out = one\\ntwo\\nthree \\n\\n", true, "one\ntwo\nthree"},
      {"failure", "out ? unknown command\\n\\n", false,
       "ERROR: GTP Command failed:unknown command"},
      {"answer in pieces", "out = D\nsleep 30\nout 4\\n\nsleep 30\nout \\n", true, "D4"},
      {"exit after answer line", "out = D4\\n\nexit 0", true, "D4"},
      {"partial line dropped", "out = D4\\nQ1\nexit 0", true, "D4"},
      {"exit without answer", "exit 0", false, "len =0"},
      {"only spaces then exit", "out  \\n\\n\nexit 1", false, "len =0"},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The leading read holds the output back until the command has arrived. The trailing one keeps
    // the engine running, so the answer's end must be found from its blank line, except where the
    // script exits first.
    auto conn = StartFake("read\n" + c.script + "\nread\n");
    ASSERT_TRUE(conn);
    auto answer = conn->Exec("genmove black");
    ASSERT_EQ(answer.ok(), c.ok) << (answer ? *answer : answer.error().text);
    EXPECT_EQ(c.ok ? *answer : answer.error().text, c.text);
  }
}

TEST_F(ConnectionTest, WritesTheCommandAndOneLineFeedAsItStands) {
  auto conn =
      StartFake("record " + RecordPath() + "\nread\nout = \\n\\n\nread\nout = \\n\\n\nread\n");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->Exec("play  white\tD4 ").ok());
  ASSERT_TRUE(conn->Exec("").ok());
  // The first line feed ends the play command; the second is all that the empty command sends.
  EXPECT_EQ(Recorded(), "play  white\tD4 \n\n");
}

TEST_F(ConnectionTest, KeepsWhatFollowsAnAnswerForTheNextCommand) {
  // Both answers are written after the first command, and the second read writes nothing. So "b"
  // can only come from text left over from the first exchange.
  auto conn = StartFake("read\nout = a\\n\\n= b\\n\\n\nread\nread\n");
  ASSERT_TRUE(conn);
  EXPECT_EQ(*conn->Exec("first"), "a");
  EXPECT_EQ(*conn->Exec("second"), "b");
}

TEST_F(ConnectionTest, EveryCommandAfterTheEngineEndedFailsWithLenZero) {
  auto conn = StartFake("read\nout = 2\\n\\n\nexit 3\n");
  ASSERT_TRUE(conn);
  EXPECT_EQ(*conn->Exec("protocol_version"), "2");
  for (int i = 0; i < 3; ++i) {
    auto answer = conn->Exec("genmove black");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "len =0");
  }
  ASSERT_TRUE(conn->WaitForEnd(std::chrono::seconds(20)));
  EXPECT_FALSE(conn->IsRunning());
  EXPECT_EQ(conn->ExitStatus()->exit_code, 3);
  EXPECT_TRUE(testing::ProcessIsGone(conn->Pid()));
}

// The stderr reader hands over the text collected since the last command was written.
class StderrCollector {
 public:
  void Take(const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
    changed_.notify_all();
  }
  // Compares only the newest text, since each one repeats all that was collected since the last
  // command. The condition is tested before sleeping, so a text taken earlier is not missed; false
  // means 20 seconds passed without a match.
  bool WaitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return !texts_.empty() && texts_.back() == text; });
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

TEST_F(ConnectionTest, CollectsStandardErrorAndClearsItWithEachCommand) {
  auto conn = StartFake(
      "err banner\\n\nerr ready\\n\nread\nout = \\n\\n\nread\nerr thinking\\n\nout = "
      "D4\\n\\n\nread\n");
  ASSERT_TRUE(conn);
  StderrCollector collector;
  // Declared after conn and collector, so it is destroyed first: its destructor requests a stop
  // and joins before the objects it refers to go away.
  std::jthread reader([&](std::stop_token stop) {
    conn->GetOtherInfo([&](const std::string& text) { collector.Take(text); }, stop);
  });
  ASSERT_TRUE(collector.WaitFor("banner\nready\n"));
  EXPECT_THAT(collector.Texts(), ::testing::ElementsAre("banner\n", "banner\nready\n"));
  EXPECT_EQ(conn->CollectedStderr(), "banner\nready\n");

  ASSERT_TRUE(conn->Exec("clear_board").ok());
  EXPECT_EQ(conn->CollectedStderr(), "");
  EXPECT_EQ(*conn->Exec("genmove black"), "D4");
  // Standard error has its own pipe, so this text may arrive after the answer to the same command
  // and has to be waited for.
  EXPECT_TRUE(collector.WaitFor("thinking\n"));
}

TEST_F(ConnectionTest, StandardErrorKeepsDrainingWhileAnExchangeWaits) {
  // Far more than a pipe holds: the engine blocks for ever unless stderr is read meanwhile.
  std::string line(100000, 'x');
  // Three lines of 100,001 bytes make 300,003 bytes, all written before the answer, against the
  // 65,536 a Linux pipe holds by default.
  auto conn = StartFake("read\nerr " + line + "\\n\nerr " + line + "\\n\nerr " + line +
                        "\\n\nout = done\\n\\n\nread\n");
  ASSERT_TRUE(conn);
  std::jthread reader(
      [&](std::stop_token stop) { conn->GetOtherInfo([](const std::string&) {}, stop); });
  EXPECT_EQ(*conn->Exec("genmove black"), "done");
}

TEST_F(ConnectionTest, StoppingTheStderrReaderEndsItWhileTheEngineRuns) {
  auto conn = StartFake("err hello\\n\nread\n");
  ASSERT_TRUE(conn);
  StderrCollector collector;
  std::jthread reader([&](std::stop_token stop) {
    conn->GetOtherInfo([&](const std::string& text) { collector.Take(text); }, stop);
  });
  ASSERT_TRUE(collector.WaitFor("hello\n"));
  // The engine is silent in its read by now, so the stop request itself must wake the reader; if
  // only new output did, the join would hang.
  reader.request_stop();
  reader.join();
  EXPECT_TRUE(conn->IsRunning());
}

TEST_F(ConnectionTest, AnAnswerPastItsDeadlineBreaksTheConnection) {
  auto conn = StartFake("read\nout = 2\\n\\n\nread\nread\n");
  ASSERT_TRUE(conn);
  EXPECT_EQ(*conn->Exec("protocol_version", std::chrono::seconds(20)), "2");

  auto late = conn->Exec("genmove black", std::chrono::milliseconds(50));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text, "ERROR: GTP Command timed out:genmove black");

  // The timed-out genmove was already written, and a late answer carries nothing to tell it from
  // the answer to this command. The connection therefore refuses further exchanges.
  auto next = conn->Exec("protocol_version");
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error().text, "ERROR: GTP connection broken: an earlier command timed out");
}

TEST_F(ConnectionTest, GivingUpOnABusyConnectionLeavesItUsable) {
  auto conn = StartFake("record " + RecordPath() +
                        "\nread\nsleep 1000\nout = D4\\n\\n\nread\nout = 2\\n\\n\nread\n");
  ASSERT_TRUE(conn);
  std::string thinking_answer;
  std::jthread thinking([&] {
    auto answer = conn->Exec("genmove black");
    thinking_answer = answer ? *answer : answer.error().text;
  });
  // Once the engine has read the command, the exchange lock is held for a second.
  ASSERT_TRUE(testing::Eventually([&] { return !Recorded().empty(); }));
  // This call runs out of time while it waits for the lock, before its command is written. Nothing
  // is owed by the engine, so the connection stays usable, and the record below holds
  // protocol_version once, from the later call.
  auto impatient = conn->Exec("protocol_version", std::chrono::milliseconds(50));
  ASSERT_FALSE(impatient.ok());
  EXPECT_EQ(impatient.error().text, "ERROR: GTP Command timed out:protocol_version");

  thinking.join();
  EXPECT_EQ(thinking_answer, "D4");
  EXPECT_EQ(*conn->Exec("protocol_version"), "2");
  EXPECT_EQ(Recorded(), "genmove black\nprotocol_version\n");
}

TEST_F(ConnectionTest, CloseEndsEveryLaterExchangeAndTheEngineSeesEndOfInput) {
  auto conn = StartFake("serve\n");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->Exec("boardsize 19").ok());
  conn->Close();
  auto answer = conn->Exec("boardsize 19");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "len =0");
  ASSERT_TRUE(conn->WaitForEnd(std::chrono::seconds(20)));
  EXPECT_EQ(conn->ExitStatus()->exit_code, 0);
}

TEST_F(ConnectionTest, StartsTheProgramWithTheArgumentsCutFromTheCommandLine) {
  std::string line = FakeCommandLine("argv\nread\n");
  // Every single space cuts, so the tail gives "\t--mode\r\n", an empty piece, "gtp" and another
  // empty piece. The tab and line ending are stripped from the first, and the empty pieces stay as
  // arguments.
  auto conn = NewConnectionByPath(line + " \t--mode\r\n  gtp ");
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  // The fake engine shows the arguments after its script, each in brackets.
  EXPECT_EQ(*(*conn)->Exec("protocol_version"), "[--mode][][gtp][]");
}

TEST_F(ConnectionTest, AProgramThatCannotStartIsTheConstructorsError) {
  auto missing = NewConnection("/nonexistent/engine", {"--mode", "gtp"});
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error().text, ::testing::HasSubstr("No such file or directory"));

  auto not_on_path = NewConnectionByPath("no-such-engine-anywhere --mode gtp");
  ASSERT_FALSE(not_on_path.ok());
  EXPECT_THAT(not_on_path.error().text, ::testing::HasSubstr("no-such-engine-anywhere"));

  // Tabs belong to the program piece, so this names no program.
  auto tabbed = NewConnectionByPath("\t" + std::string(FAKE_ENGINE_PATH) + " script");
  EXPECT_FALSE(tabbed.ok());

  auto not_executable = NewConnection(WriteScript("read\n"), {});
  ASSERT_FALSE(not_executable.ok());
  EXPECT_THAT(not_executable.error().text, ::testing::HasSubstr("Permission denied"));
}

TEST_F(ConnectionTest, ConcurrentExchangesNeverInterleave) {
  // With echo the engine answers each command with its own text, so a thread that received another
  // thread's answer would see the mismatch.
  auto conn = StartFake("record " + RecordPath() + "\necho\nserve\n");
  ASSERT_TRUE(conn);
  constexpr int kThreads = 6;
  constexpr int kCommands = 40;
  std::vector<std::string> mismatches[kThreads];
  {
    // Leaving this block joins the threads, so the per-thread mismatch lists, which have no lock,
    // are complete when they are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCommands; ++i) {
          std::string cmd = "custom thread" + std::to_string(t) + " command" + std::to_string(i);
          auto answer = conn->Exec(cmd);
          std::string got = answer ? *answer : answer.error().text;
          if (got != cmd) mismatches[t].push_back(cmd + " -> " + got);
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_THAT(mismatches[t], ::testing::IsEmpty());

  // The order between threads is not fixed, so lines are counted instead of compared in sequence:
  // 6 * 40 = 240 in all, each exactly once. A plain set would hide a command that was sent twice.
  std::multiset<std::string> recorded;
  std::istringstream lines(Recorded());
  for (std::string line; std::getline(lines, line);) recorded.insert(line);
  EXPECT_EQ(recorded.size(), static_cast<size_t>(kThreads * kCommands));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kCommands; ++i) {
      EXPECT_EQ(
          recorded.count("custom thread" + std::to_string(t) + " command" + std::to_string(i)), 1u);
    }
  }
}

}  // namespace
}  // namespace orvex::gtp
