// The real program in an empty directory: "orvex config" then "orvex run" serves the page at
// http://127.0.0.1:8081/, and a second "run" cannot listen and ends with status 1. These tests
// use the compiled-in ports of the centre and of the simulator that stands in for the platform,
// so CTest runs them under the "orvex_ports" lock.

#include <gmock/gmock.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "support/background_program.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace orvex::testing {
namespace {

constexpr char kBrowserLine[] =
    "You can open it with a browser (127.0.0.1:8081) to modify the configuration\n";

/// Asks for the page until the centre answers, for at most a generous while.
httplib::Result WaitForPage() {
  httplib::Client client("127.0.0.1", 8081);
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto reply = client.Get("/");
    if (reply || std::chrono::steady_clock::now() > cap) return reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(Startup, ConfigThenRunInAnEmptyDirectoryServesThePage) {
  // "run" first dials the real-time server, which the simulator provides.
  auto simulator = StartPlatformSimulator();
  ASSERT_NE(simulator, nullptr);
  TempDir dir;
  ASSERT_EQ(RunProgram(ORVEX_BINARY, {"orvex", "config"}, dir.path()).status, 0);
  BackgroundProgram orvex(ORVEX_BINARY, {"orvex", "run"}, dir.path());

  auto page = WaitForPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, ::testing::HasSubstr("Orvex 配置中心"));
  EXPECT_THAT(orvex.Err(), ::testing::HasSubstr(kBrowserLine));

  ProgramResult second = RunProgram(ORVEX_BINARY, {"orvex", "run"}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "true\n");
  // The play client's start-up lines come first.
  EXPECT_THAT(second.err,
              ::testing::HasSubstr("ERROR:listen tcp 127.0.0.1:8081: Address already in use \n"));
}

}  // namespace
}  // namespace orvex::testing
