#include "rtgame/serial_worker.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

namespace orvex::rtgame::testing {
namespace {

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

}  // namespace
}  // namespace orvex::rtgame::testing
