#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "archive/game_archive.h"
#include "cli/app.h"
#include "config/config.h"
#include "config/config_store.h"
#include "config/endpoints.h"
#include "controller/web_server.h"
#include "rtgame/play_client.h"
#include "service/notifier.h"
#include "service/signal_watcher.h"
#include "service/watchdog_keeper.h"
#include "status/log_feed.h"
#include "status/status_board.h"
#include "user/login.h"
#include "utils/check_error.h"
#include "utils/log.h"

namespace orvex {

namespace {

constexpr char kWebOption[] = "web";

// While the engine loads at start-up, each report of it gives the service manager this much more
// time: several reports' worth, so that start-up never times out while the engine still loads.
constexpr std::chrono::microseconds kStartTimeoutExtension =
    std::chrono::seconds(3 * rtgame::kLoadingReportSeconds);

// A failure to listen, then or later, ends the process.
std::unique_ptr<controller::WebServer> StartWebServer(controller::SharedState state,
                                                      controller::WebServerOptions options) {
  auto server = controller::WebServer::Start(
      state, std::move(options), [](const utils::Error& error) { utils::CheckError(error); });
  if (!server.ok()) utils::CheckError(server.error());
  return std::move(server).value();
}

// Starts the web configuration centre on the loopback interface.
std::unique_ptr<controller::WebServer> StartWebCentre(controller::SharedState state,
                                                      controller::PlayHooks hooks) {
  controller::WebServerOptions options;
  options.handlers.login_url = config::APIUrl;
  options.handlers.hooks = std::move(hooks);
  auto centre = StartWebServer(state, std::move(options));
  utils::Logf("You can open it with a browser ({}) to modify the configuration\n",
              centre->Address());
  return centre;
}

// Starts the read-only pages on the address config.json names; none when it names none.
std::unique_ptr<controller::WebServer> StartWatchPages(const std::string& address,
                                                       controller::SharedState state) {
  // The configuration was decoded, so a non-empty address parses.
  const std::optional<config::ListenAddress> listen = config::ParseListenAddress(address);
  if (!listen) return nullptr;
  controller::WebServerOptions options;
  options.host = listen->host;
  options.port = listen->port;
  options.handlers.pages = controller::Pages::kReadOnly;
  auto pages = StartWebServer(state, std::move(options));
  utils::Logf("the live page, /status, /metrics and /games are served on http://{}/\n",
              pages->Address());
  return pages;
}

// Turns the stop and reload signals into the play client's drain, stop and the reload; both
// stops also end the retries of a start-up login that the service keeps failing.
std::unique_ptr<service::SignalWatcher> WatchSignals(config::ConfigStore& config,
                                                     const service::Notifier& notifier,
                                                     rtgame::Game& game,
                                                     std::stop_source& login_retries) {
  service::SignalActions actions{
      .drain =
          [&notifier, &game, &login_retries] {
            utils::Log("stopping once the game in progress is over");
            notifier.Stopping();
            login_retries.request_stop();
            game.Drain();
          },
      .stop_now =
          [&game, &login_retries] {
            login_retries.request_stop();
            game.StopNow();
          },
      .reload =
          [&notifier, &game] {
            notifier.Reloading();
            game.Reload([&notifier] { notifier.Ready(); });
          },
  };
  auto watcher = service::SignalWatcher::Start(
      std::move(actions), [&config] { return service::DrainLimitOf(config.Snapshot()); });
  if (!watcher.ok()) utils::CheckError(watcher.error());
  return std::move(watcher).value();
}

// The start-up sequence of "run"; the web configuration centre is started when `with_web_centre`.
// Runs until a stop signal has been dealt with; every failure ends the process through CheckError.
int SetupApp(bool with_web_centre) {
  // Before any thread starts, so that only the signal watcher receives them.
  utils::CheckError(service::BlockStopAndReloadSignals());
  const service::Notifier notifier;
  std::once_flag readiness;
  std::atomic<bool> started{false};
  auto ready = [&notifier, &readiness, &started] {
    std::call_once(readiness, [&] {
      started = true;
      notifier.Ready();
    });
  };
  config::ConfigStore config;
  utils::CheckError(config.Reload());
  status::StatusBoard status_board;
  status::LogFeed log_feed(utils::LogChannel(), status_board);
  const archive::GameArchive games(config.Snapshot().GamesDir);
  user::Session session([&status_board](bool logged_in, status::TimePoint since) {
    status_board.PublishLogin({.logged_in = logged_in, .since = since});
  });
  // A redial before the first login succeeds waits for its token.
  if (config.Snapshot().User.Auto) session.BeginLogin();
  rtgame::GameOptions options;
  options.in_lobby = ready;
  options.engine_loading = [&notifier, &started](std::chrono::milliseconds) {
    if (!started) notifier.ExtendTimeout(kStartTimeoutExtension);
  };
  auto created = rtgame::NewGame(config, session, status_board, games, std::move(options));
  if (!created) utils::CheckError(created.error());
  std::unique_ptr<rtgame::Game> game = std::move(created).value();
  std::stop_source login_retries;
  auto watcher = WatchSignals(config, notifier, *game, login_retries);
  auto keeper =
      std::make_unique<service::WatchdogKeeper>(notifier, [&game] { return game->Responsive(); });
  auto watch_pages =
      StartWatchPages(config.Snapshot().WatchAddress, {config, session, status_board, games});
  user::RetryPolicy retry;
  retry.stop = login_retries.get_token();
  user::AutoLogin(
      config::APIUrl, config, session, [&game] { game->Login(); }, retry);
  std::unique_ptr<controller::WebServer> web_centre;
  if (with_web_centre) {
    web_centre = StartWebCentre(
        {config, session, status_board, games},
        {.LoadGTP = [&game] { (void)game->LoadGTP(); }, .Login = [&game] { game->Login(); }});
  }
  if (!config.Snapshot().User.Auto) ready();
  if (auto abandoned = game->WaitUntilDrained()) {
    utils::Logf("stopped during the game in room {}, which is abandoned\n", *abandoned);
  }
  watcher->Stop();
  keeper.reset();
  web_centre.reset();
  watch_pages.reset();
  // Stops the engine and waits for it.
  game.reset();
  utils::Log("stopped");
  return 0;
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
  return SetupApp(web == "true");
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
