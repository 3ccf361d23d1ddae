// Starting an engine that loads before it answers: ready once it answers its first command, told
// about while it loads, and stopped when it ends first or does not answer in time.

#include "gtp/engine_start.h"

#include <gmock/gmock.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace orvex::gtp::testing {
namespace {

using std::chrono::milliseconds;

class EngineStartTest : public EngineTest {
 protected:
  // Settings that report every `every` into reports_.
  EngineStartSettings Reporting(milliseconds deadline, milliseconds every) {
    return {.deadline = deadline,
            .command_timeout = std::chrono::seconds(10),
            .report_every = every,
            .still_loading = [this](pid_t pid, milliseconds spent) {
              std::lock_guard lock(mutex_);
              reports_.push_back({pid, spent});
            }};
  }

  std::vector<std::pair<pid_t, milliseconds>> Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::mutex mutex_;
  std::vector<std::pair<pid_t, milliseconds>> reports_;
};

TEST_F(EngineStartTest, AnEngineThatLoadsIsReadyOnceItAnswersAndIsReportedMeanwhile) {
  const std::string engine =
      FakeCommandLine("record " + RecordPath() + "\ndelay protocol_version 600\nserve\n");
  auto started = StartEngine(engine, Reporting(std::chrono::seconds(30), milliseconds(50)));
  ASSERT_TRUE(started.ok()) << started.error().text;
  std::shared_ptr<GTPClient> client = *started;

  ASSERT_TRUE(client->LoadTime());
  EXPECT_GE(*client->LoadTime(), milliseconds(600));
  const auto reports = Reports();
  ASSERT_FALSE(reports.empty());
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].first, client->Conn().Pid());
    if (i > 0) {
      EXPECT_GT(reports[i].second, reports[i - 1].second);
    }
  }
  // The reports stop once the engine is ready. (Their clock and the load time's start a moment
  // apart, so the last report's time is no measure of this.)
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(Reports().size(), reports.size());
  // Once ready, later commands get the command time-out, not the start deadline.
  EXPECT_TRUE(client->ClearBoard().ok());
  EXPECT_EQ(Recorded(), "protocol_version\nclear_board\n");
}

TEST_F(EngineStartTest, AnEngineThatIsNotReadyInTimeFailsAndIsStopped) {
  auto started = StartEngine(FakeCommandLine("delay protocol_version 60000\nserve\n"),
                             Reporting(milliseconds(300), std::chrono::seconds(10)));
  ASSERT_FALSE(started.ok());
  const std::string& error = started.error().text;
  EXPECT_THAT(error, ::testing::HasSubstr("did not answer its first command within 0.3s"));
  const std::string prefix = "the engine (pid ";
  ASSERT_THAT(error, ::testing::StartsWith(prefix));
  EXPECT_TRUE(ProcessIsGone(static_cast<pid_t>(std::stoi(error.substr(prefix.size())))));
}

TEST_F(EngineStartTest, AnEngineThatEndsWhileLoadingIsHandedBackNotReady) {
  auto started = StartEngine(FakeCommandLine("sleep 50\nexit 3\n"),
                             Reporting(std::chrono::seconds(30), std::chrono::seconds(10)));
  ASSERT_TRUE(started.ok()) << started.error().text;
  EXPECT_FALSE((*started)->LoadTime());
  EXPECT_TRUE(testing::Eventually([&] { return !(*started)->Conn().IsRunning(); }));
}

TEST_F(EngineStartTest, AnEngineThatCannotBeStartedFailsWithTheSystemsReason) {
  auto started = StartEngine(dir_.path().string() + "/no-such-engine", Reporting({}, {}));
  ASSERT_FALSE(started.ok());
  EXPECT_FALSE(started.error().text.empty());
}

}  // namespace
}  // namespace orvex::gtp::testing
