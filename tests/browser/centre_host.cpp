// Serves the web configuration centre for the browser test: loads ./config.json of the working
// directory, serves on a free loopback port, prints the port on a line of its own, and serves
// until its standard input closes. The play hooks are left empty: there is no play client here.

#include <iostream>
#include <string>

#include "archive/game_archive.h"
#include "config/config_store.h"
#include "controller/web_server.h"
#include "status/status_board.h"

int main() {
  using namespace orvex;
  config::ConfigStore config;
  if (utils::Status loaded = config.Reload(); !loaded.ok()) {
    std::cerr << "centre_host: " << loaded.error().text << "\n";
    return 1;
  }
  controller::WebServerOptions options;
  options.port = 0;
  options.handlers.login_url = "http://127.0.0.1:1/unused";
  user::Session session;
  status::StatusBoard status_board;
  const archive::GameArchive games("games");
  auto centre =
      controller::WebServer::Start({config, session, status_board, games}, std::move(options));
  if (!centre.ok()) {
    std::cerr << "centre_host: " << centre.error().text << "\n";
    return 1;
  }
  std::cout << (*centre)->Port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
