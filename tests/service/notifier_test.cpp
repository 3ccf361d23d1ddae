/*
 * Tests what the notifier and the watchdog keeper send to a service manager, with a real datagram
 * socket playing the manager. The fixture points NOTIFY_SOCKET at that socket and clears the
 * watchdog variables; a test that needs a watchdog sets WATCHDOG_USEC before it builds a keeper.
 * Results are read back as received messages, and silence is checked by waiting a limited time for
 * a message that must not come.
 */
#include "service/notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/notify_socket.h"
#include "service/watchdog_keeper.h"
#include "support/threads.h"

namespace orvex::service {
namespace {

using namespace std::chrono_literals;
using orvex::testing::NotifySocket;
using orvex::testing::ScopedEnvironment;
using ::testing::MatchesRegex;
using ::testing::Optional;

// The service manager's side of the environment: where to notify and what watchdog it runs.
// Every test starts with no watchdog.
class NotifierTest : public ::testing::Test {
 protected:
  // Must stay declared before `socket_`, whose initializer asks it for the path; members are built
  // in declaration order.
  NotifySocket manager_;
  ScopedEnvironment socket_{"NOTIFY_SOCKET", manager_.Path()};
  // Cleared so that a watchdog set for the test run itself cannot reach the tests.
  ScopedEnvironment watchdog_pid_{"WATCHDOG_PID", std::nullopt};
  ScopedEnvironment no_watchdog_{"WATCHDOG_USEC", std::nullopt};
  Notifier notifier_;
};

struct StateCase {
  const char* name;
  std::function<void(const Notifier&)> tell;
  const char* message_pattern;
};

TEST_F(NotifierTest, EachCallSendsItsStateToTheManager) {
  const StateCase cases[] = {
      {"ready", [](const Notifier& n) { n.Ready(); }, "READY=1"},
      {"stopping", [](const Notifier& n) { n.Stopping(); }, "STOPPING=1"},
      {"reloading, with the time", [](const Notifier& n) { n.Reloading(); },
       "RELOADING=1\nMONOTONIC_USEC=[1-9][0-9]*"},
      {"status on one line", [](const Notifier& n) { n.Status("in game\nmove 12"); },
       "STATUS=in game move 12"},
      {"watchdog", [](const Notifier& n) { n.WatchdogPing(); }, "WATCHDOG=1"},
      {"more time to start", [](const Notifier& n) { n.ExtendTimeout(30s); },
       "EXTEND_TIMEOUT_USEC=30000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.tell(notifier_);
    // The pattern has to match the whole message, so extra text before or after the state fails
    // the case.
    EXPECT_THAT(manager_.Receive(5s), Optional(MatchesRegex(c.message_pattern)));
  }
}

TEST_F(NotifierTest, NothingIsSentWithoutANotificationSocket) {
  // `notifier_` was built while the variable was still set, so this passes only if the notifier
  // heeds the environment at the time of the call.
  ScopedEnvironment no_socket("NOTIFY_SOCKET", std::nullopt);
  notifier_.Ready();
  notifier_.WatchdogPing();
  notifier_.Stopping();
  EXPECT_EQ(manager_.Receive(300ms), std::nullopt);
}

struct IntervalCase {
  const char* name;
  std::optional<std::string> interval_usec;
  std::optional<std::string> watchdog_pid;
  std::optional<std::chrono::microseconds> expected;
};

// The variable counts microseconds, so "250000" must give 250ms. The parent's process id serves as
// one that surely differs from this process's own, and a zero interval must count as no watchdog.
TEST_F(NotifierTest, WatchdogIntervalIsTheManagersForThisProcessOnly) {
  const std::string this_process = std::to_string(::getpid());
  const IntervalCase cases[] = {
      {"no watchdog", std::nullopt, std::nullopt, std::nullopt},
      {"watchdog for any process", "60000000", std::nullopt, 60s},
      {"watchdog for this process", "250000", this_process, 250ms},
      {"watchdog for another process", "60000000", std::to_string(::getppid()), std::nullopt},
      {"zero interval", "0", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are restored at the end of each pass, so no case sees the values of the one
    // before.
    ScopedEnvironment interval("WATCHDOG_USEC", c.interval_usec);
    ScopedEnvironment pid("WATCHDOG_PID", c.watchdog_pid);
    EXPECT_EQ(WatchdogInterval(), c.expected);
  }
}

// At a one-second watchdog the keeper pings every half second: never two pings much closer
// together, and always one before the interval runs out.
TEST_F(NotifierTest, KeeperPingsAtHalfTheIntervalWhileResponsive) {
  ScopedEnvironment watchdog("WATCHDOG_USEC", "1000000");
  WatchdogKeeper keeper(notifier_, [] { return true; });
  ASSERT_TRUE(keeper.Active());
  // The first ping only starts the clock; the gaps are measured from its arrival.
  ASSERT_EQ(manager_.Receive(2s), "WATCHDOG=1");
  auto previous = std::chrono::steady_clock::now();
  for (int ping = 0; ping < 4; ++ping) {
    ASSERT_EQ(manager_.Receive(2s), "WATCHDOG=1");
    const auto now = std::chrono::steady_clock::now();
    // The expected gap is 500ms; the lower bound leaves 100ms for uneven scheduling, while the
    // upper bound is the watchdog interval itself.
    EXPECT_GE(now - previous, 400ms);
    EXPECT_LT(now - previous, 1s);
    previous = now;
  }
}

TEST_F(NotifierTest, KeeperPingsOnlyWhileTheProbeSaysResponsive) {
  ScopedEnvironment watchdog("WATCHDOG_USEC", "200000");
  // Atomic because the keeper's thread reads it while the test writes it, and declared before the
  // keeper so that it outlives that thread.
  std::atomic<bool> responsive = false;
  WatchdogKeeper keeper(notifier_, [&responsive] { return responsive.load(); });
  // At a 200ms interval a ping is due about every 100ms, so 600ms of silence spans several skipped
  // pings.
  EXPECT_EQ(manager_.Receive(600ms), std::nullopt);
  responsive = true;
  EXPECT_EQ(manager_.Receive(2s), "WATCHDOG=1");
  responsive = false;
  manager_.Receive(200ms);  // a ping that was under way
  EXPECT_EQ(manager_.Receive(600ms), std::nullopt);
}

TEST_F(NotifierTest, KeeperCountsAFailingProbeAsUnresponsive) {
  ScopedEnvironment watchdog("WATCHDOG_USEC", "200000");
  // The keeper has to catch this itself: an exception that leaves a thread's function ends the
  // whole process.
  WatchdogKeeper keeper(notifier_, []() -> bool { throw std::runtime_error("no progress known"); });
  EXPECT_EQ(manager_.Receive(600ms), std::nullopt);
}

TEST_F(NotifierTest, KeeperWithoutWatchdogStartsNothing) {
  const int threads_before = orvex::testing::ThreadCount();
  std::atomic<int> probes = 0;
  // The probe counts its calls and reports responsive, so a keeper that wrongly ran would show up
  // both in `probes` and as a ping.
  WatchdogKeeper keeper(notifier_, [&probes] { return ++probes > 0; });
  EXPECT_FALSE(keeper.Active());
  EXPECT_EQ(orvex::testing::ThreadCount(), threads_before);
  EXPECT_EQ(manager_.Receive(300ms), std::nullopt);
  EXPECT_EQ(probes, 0);
}

TEST_F(NotifierTest, DestroyingTheKeeperStopsItsThreadAtOnce) {
  // Pings are 30 seconds apart here, so the 5s bound below fails if destruction waits for the next
  // one to fall due.
  ScopedEnvironment watchdog("WATCHDOG_USEC", "60000000");
  const int threads_before = orvex::testing::ThreadCount();
  auto keeper = std::make_unique<WatchdogKeeper>(notifier_, [] { return true; });
  EXPECT_EQ(orvex::testing::ThreadCount(), threads_before + 1);
  const auto stopping = std::chrono::steady_clock::now();
  keeper.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
  EXPECT_EQ(orvex::testing::ThreadCount(), threads_before);
  // Messages queue in the socket, so this would also find a ping sent as soon as the keeper was
  // built.
  EXPECT_EQ(manager_.Receive(200ms), std::nullopt);
}

}  // namespace
}  // namespace orvex::service
