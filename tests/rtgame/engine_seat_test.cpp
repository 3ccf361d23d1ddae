// Loading an engine is an order of the seat like any other: it waits for the work given before
// it, and a seat that has stopped refuses it at once instead of leaving the caller waiting.

#include "rtgame/seat/engine_seat.h"

#include <gmock/gmock.h>

#include <future>
#include <latch>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

class EngineSeatTest : public PlayTest {
 protected:
  SeatSettings SettingsFor(const std::string& engine) {
    config::Config config;
    config.GTPPath = engine;
    return SeatSettingsOf(config);
  }

  Pauses pauses_{second_};
  EngineSeat seat_{pauses_, status_board_};
};

TEST_F(EngineSeatTest, ALoadWaitsForTheWorkGivenBeforeIt) {
  std::latch release(1);
  seat_.WhenSetUp([&release] { release.wait(); });
  std::future<utils::Status> loaded = std::async(
      std::launch::async, [this] { return seat_.LoadGTP(SettingsFor(ServingEngine())); });
  EXPECT_EQ(loaded.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(status_board_.Read().engine.pid, 0);
  release.count_down();
  ASSERT_TRUE(loaded.get().ok());
  EXPECT_GT(status_board_.Read().engine.pid, 0);
  seat_.StopEngine();
}

TEST_F(EngineSeatTest, AStoppedSeatRefusesALoadAtOnce) {
  seat_.Stop();
  const utils::Status loaded = seat_.LoadGTP(SettingsFor(ServingEngine()));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "the engine seat has stopped");
  EXPECT_EQ(status_board_.Read().engine.pid, 0);
}

}  // namespace
}  // namespace orvex::rtgame::testing
