// "orvex run" as a user starts it, against the platform simulator on the built-in endpoints: the
// account logs in, the real-time login is answered, and the play client waits in the lobby.

#include <gmock/gmock.h>

#include "support/background_program.h"
#include "support/temp_dir.h"

namespace orvex::testing {
namespace {

TEST(Run, LogsInEntersTheLobbyAndStartsMatching) {
  auto simulator = StartPlatformSimulator();
  ASSERT_NE(simulator, nullptr);
  TempDir dir;
  WriteFile(dir.path() / "engine", "serve\n");
  WriteFile(dir.path() / "config.json",
            R"({"user":{"account":"bot","password":"pw","auto":1},"gtp":")" FAKE_ENGINE_PATH " " +
                (dir.path() / "engine").string() +
                R"(","game":{"mode":1,"time_settings":2,"section":300,"black_list":[],)"
                R"("main_time":-1,"handicap":0,"byo_yomi_time":-1},"welcome":""})");
  BackgroundProgram orvex(ORVEX_BINARY, {"orvex", "run", "--web=false"}, dir.path());
  ASSERT_TRUE(orvex.WaitForErr("Automatic starting matching\n"));
  EXPECT_EQ(orvex.Out().substr(0, 6), "false\n");
  const std::string log = orvex.Err();
  const std::vector<std::string> in_order = {
      "loading gtp\n",
      "loaded gtp success\n",
      "on connect,client_id is ",
      "success login\n",
      "The successful connection of the instant game server，your name is:bot\n",
      "entring room,Room Id： 0\n",
      "waiting for a game\n",
      "Automatic starting matching\n"};
  size_t at = 0;
  for (const std::string& line : in_order) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << log;
  }
  EXPECT_TRUE(orvex.WaitForOut("send matching\n"));
}

}  // namespace
}  // namespace orvex::testing
