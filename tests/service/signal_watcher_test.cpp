#include "service/signal_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "service/notify_socket.h"
#include "support/background_program.h"

namespace orvex::service {
namespace {

using namespace std::chrono_literals;
using orvex::testing::BackgroundProgram;
using orvex::testing::NotifySocket;
using orvex::testing::ScopedEnvironment;
using orvex::testing::TempDir;

// The signals are raised at a helper program (service_helper.cpp) that wires the watcher the way
// main does, so that this test process never blocks or receives them. It reports to a
// notification socket this test owns.
class SignalWatcherTest : public ::testing::Test {
 protected:
  std::unique_ptr<BackgroundProgram> StartHelper(const std::string& drain_limit) {
    auto helper = std::make_unique<BackgroundProgram>(
        ORVEX_SERVICE_HELPER, std::vector<std::string>{"service_helper", drain_limit}, dir_.path());
    EXPECT_TRUE(helper->WaitForOut("ready\n")) << helper->Err();
    return helper;
  }

  // The first line of each message other than watchdog pings, until none comes for a while.
  std::vector<std::string> States() {
    std::vector<std::string> states;
    while (std::optional<std::string> message = manager_.ReceiveState(300ms)) {
      states.push_back(message->substr(0, message->find('\n')));
    }
    return states;
  }

  TempDir dir_;
  NotifySocket manager_;
  ScopedEnvironment socket_{"NOTIFY_SOCKET", manager_.Path()};
  ScopedEnvironment watchdog_pid_{"WATCHDOG_PID", std::nullopt};
  ScopedEnvironment watchdog_{"WATCHDOG_USEC", "200000"};
};

struct Step {
  int signal;
  std::string output_after;  // the helper's whole output once the step took effect
};

struct WatchCase {
  const char* name;
  std::string drain_limit;
  std::vector<Step> steps;
  std::vector<std::string> states;  // what the manager hears
};

const WatchCase kCases[] = {
    {"a second stop request stops at once",
     "none",
     {{SIGTERM, "ready\ndrain\n"}, {SIGINT, "ready\ndrain\nstop now\n"}},
     {"READY=1", "STOPPING=1"}},
    {"a drain past its limit stops at once",
     "300",
     {{SIGINT, "ready\ndrain\nstop now\n"}},
     {"READY=1", "STOPPING=1"}},
    {"SIGHUP reloads, during a drain too",
     "none",
     {{SIGHUP, "ready\nreload\n"},
      {SIGHUP, "ready\nreload\nreload\n"},
      {SIGTERM, "ready\nreload\nreload\ndrain\n"},
      {SIGHUP, "ready\nreload\nreload\ndrain\nreload\n"},
      {SIGTERM, "ready\nreload\nreload\ndrain\nreload\nstop now\n"}},
     {"READY=1", "RELOADING=1", "READY=1", "RELOADING=1", "READY=1", "STOPPING=1", "RELOADING=1",
      "READY=1"}},
};

TEST_F(SignalWatcherTest, TurnsSignalsIntoDrainStopAndReload) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto helper = StartHelper(c.drain_limit);
    for (const auto& step : c.steps) {
      helper->Signal(step.signal);
      ASSERT_TRUE(helper->WaitForOut(step.output_after)) << helper->Out();
    }
    EXPECT_EQ(helper->WaitForExit(), 0);
    EXPECT_EQ(helper->Out(), c.steps.back().output_after);
    EXPECT_EQ(States(), c.states);
  }
}

// Without a limit only a second request ends a drain; meanwhile the watchdog is still fed.
TEST_F(SignalWatcherTest, DrainWithoutLimitWaitsForTheGameAndKeepsTheWatchdogFed) {
  auto helper = StartHelper("none");
  EXPECT_EQ(manager_.Receive(2s), "READY=1");
  EXPECT_EQ(manager_.Receive(2s), "WATCHDOG=1");
  helper->Signal(SIGTERM);
  ASSERT_TRUE(helper->WaitForOut("drain\n"));
  EXPECT_EQ(manager_.ReceiveState(2s), "STOPPING=1");
  for (int ping = 0; ping < 5; ++ping) EXPECT_EQ(manager_.Receive(2s), "WATCHDOG=1");
  EXPECT_EQ(helper->Out(), "ready\ndrain\n");
  helper->Signal(SIGTERM);
  EXPECT_EQ(helper->WaitForExit(), 0);
  EXPECT_EQ(helper->Out(), "ready\ndrain\nstop now\n");
}

TEST(DrainLimitOfTest, IsTheConfiguredMinutesOrNoLimit) {
  const std::pair<int64_t, std::optional<std::chrono::milliseconds>> cases[] = {
      {30, 30min},
      {0, 0ms},
      {-1, std::nullopt},
      {INT64_MAX, std::nullopt},
  };
  for (const auto& [minutes, limit] : cases) {
    config::Config config;
    config.DrainLimit = minutes;
    EXPECT_EQ(DrainLimitOf(config), limit) << minutes;
  }
}

TEST(SignalWatcherStopTest, StopsAndJoinsWithoutAnySignal) {
  int runs = 0;
  auto count = [&runs] { ++runs; };
  auto watcher = SignalWatcher::Start({.drain = count, .stop_now = count, .reload = count},
                                      [] { return std::nullopt; });
  ASSERT_TRUE(watcher.ok()) << watcher.error().text;
  (*watcher)->Stop();
  (*watcher)->Stop();
  watcher->reset();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace orvex::service
