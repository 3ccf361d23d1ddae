#include "rtgame/serial_worker.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/threads.h"

namespace orvex::rtgame::testing {
namespace {

using orvex::testing::Eventually;
using orvex::testing::ThreadsNamed;

using std::chrono_literals::operator""ms;

TEST(SerialWorkerTest, KeepsUpUntilAHeartbeatWaitsLongerThanTheLimit) {
  SerialWorker worker("test");
  EXPECT_TRUE(worker.KeepsUp(50ms));  // posts the first heartbeat
  worker.WaitIdle();

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  worker.Post([released] { released.wait(); });
  EXPECT_TRUE(worker.KeepsUp(50ms));  // the heartbeat waits behind the held job
  EXPECT_TRUE(worker.KeepsUp(std::chrono::hours(1)));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(worker.KeepsUp(50ms));

  release.set_value();
  worker.WaitIdle();
  EXPECT_TRUE(worker.KeepsUp(50ms));
}

// A delayed job waits for its time without holding up the jobs behind it, a sooner one posted
// later runs first, and WaitIdle waits for them all.
TEST(SerialWorkerTest, RunsDelayedJobsWhenDueAndWaitsForThemWhenAskedToIdle) {
  std::mutex mutex;
  std::vector<std::string> ran;
  auto record = [&](std::string name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      ran.push_back(name);
    };
  };
  SerialWorker worker("test");
  worker.PostAfter(300ms, record("later"));
  worker.PostAfter(30ms, record("sooner"));
  worker.Post(record("now"));
  worker.WaitIdle();
  EXPECT_THAT(ran, ::testing::ElementsAre("now", "sooner", "later"));
}

TEST(SerialWorkerTest, DropsDelayedJobsNotYetDueWhenDestroyed) {
  bool ran = false;
  {
    SerialWorker worker("test");
    worker.PostAfter(std::chrono::hours(1), [&ran] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

// A worker's thread runs only while there is work: none before the first job, none once idle
// for its linger, a new one for the next job; a delayed job keeps it waiting past the linger.
TEST(SerialWorkerTest, HasAThreadOnlyWhileThereIsWork) {
  const std::string name = "lingering";
  SerialWorker worker(name, 50ms);
  EXPECT_EQ(ThreadsNamed(name), 0);

  std::promise<int> seen;
  worker.Post([&] { seen.set_value(ThreadsNamed(name)); });
  EXPECT_EQ(seen.get_future().get(), 1);
  EXPECT_TRUE(Eventually([&] { return ThreadsNamed(name) == 0; }));

  std::promise<void> ran;
  worker.PostAfter(200ms, [&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  worker.Post([] {});
  worker.WaitIdle();
  EXPECT_TRUE(Eventually([&] { return ThreadsNamed(name) == 0; }));
}

}  // namespace
}  // namespace orvex::rtgame::testing
