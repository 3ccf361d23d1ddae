#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "archive/game_archive.h"
#include "cli/app.h"
#include "controller/web_server.h"
#include "rtgame/play_client.h"
#include "status/log_feed.h"
#include "status/status_board.h"
#include "user/user.h"
#include "utils/check_error.h"
#include "utils/config/config.h"
#include "utils/config/config_store.h"
#include "utils/config/endpoints.h"
#include "utils/log.h"

namespace orvex {

namespace {

constexpr char kWebOption[] = "web";

// Starts the web configuration centre on the loopback interface. A failure to listen, then or
// later, ends the process.
std::unique_ptr<controller::WebServer> StartWebCentre(controller::SharedState state,
                                                      controller::PlayHooks hooks) {
  controller::WebServerOptions options;
  options.handlers.login_url = config::APIUrl;
  options.handlers.hooks = std::move(hooks);
  auto centre = controller::WebServer::Start(
      state, std::move(options), [](const utils::Error& error) { utils::CheckError(error); });
  if (!centre.ok()) utils::CheckError(centre.error());
  utils::Logf("You can open it with a browser ({}) to modify the configuration\n",
              (*centre)->Address());
  return std::move(centre).value();
}

// The start-up sequence of "run"; the web configuration centre is started when `with_web_centre`.
// Every failure ends the process through CheckError.
[[noreturn]] void SetupApp(bool with_web_centre) {
  config::ConfigStore config;
  utils::CheckError(config.Reload());
  status::StatusBoard status_board;
  status::LogFeed log_feed(utils::LogChannel(), status_board);
  const archive::GameArchive games(config.Snapshot().GamesDir);
  user::Session session;
  auto created = rtgame::NewGame(config::RTUrl, config, session, status_board, games);
  if (!created) utils::CheckError(created.error());
  rtgame::Game& game = **created;
  user::AutoLogin(config::APIUrl, config, session, [&game] { game.Login(); });
  std::unique_ptr<controller::WebServer> web_centre;
  if (with_web_centre) {
    web_centre = StartWebCentre(
        {config, session, status_board, games},
        {.LoadGTP = [&game] { (void)game.LoadGTP(); }, .Login = [&game] { game.Login(); }});
  }
  // The play client lives as long as the process: the connector runs until it is stopped from
  // outside or ends through CheckError.
  for (;;) game.Wait();
}

int WriteDefaultConfig(const cli::Invocation&) {
  utils::CheckError(config::Save(config::Config{}));
  utils::Log("生成配置成功");
  return 0;
}

int RunConnector(const cli::Invocation& invocation) {
  const std::string web = invocation.Value(kWebOption);
  invocation.out << web << '\n' << std::flush;
  // Only the exact text "true" switches the web configuration centre on.
  SetupApp(web == "true");
}

cli::App OrvexApp() {
  return cli::App{
      .name = "Orvex",
      .usage = "Orvex是Quorin围棋即时对弈连接器",
      .usage_text = "让您定制的AI可以快速的接入Quorin即时对弈，我们为您提供的Orvex",
      .version = "1.6.0",
      .commands =
          {
              {.names = {"config"},
               .usage = "generating a configuration file",
               .action = WriteDefaultConfig},
              {.names = {"run"},
               .usage = "running orvex",
               .options = {{.names = {kWebOption},
                            .usage = "是否开启WEB配置中心",
                            .takes_value = true,
                            .default_value = "true"}},
               .action = RunConnector},
          },
  };
}

}  // namespace

}  // namespace orvex

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv, argv + argc);
  return orvex::cli::Run(orvex::OrvexApp(), words, std::cout, std::cerr);
}
