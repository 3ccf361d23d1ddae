#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/game_archive.h"
#include "config/config.h"
#include "config/config_json.h"
#include "config/config_store.h"
#include "controller/web_server.h"
#include "status/status_board.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "unit/loopback_server.h"
#include "user/session.h"

namespace orvex::controller::testing {

using orvex::testing::ReadFile;

/// Creates or replaces a file, and the directories it is in.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  orvex::testing::WriteFile(path, text);
}

/// The ids of this process's living or unreaped child processes.
inline std::vector<std::string> ChildProcesses() {
  std::vector<std::string> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::istringstream ids(ReadFile(task.path() / "children"));
    for (std::string id; ids >> id;) children.push_back(id);
  }
  return children;
}

/// Sends `request` as raw bytes and returns the whole reply, for requests httplib would amend.
inline std::string RawExchange(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  }
  ::close(fd);
  return reply;
}

using orvex::testing::Eventually;

/// The service's account login as a LoopbackServer answers it: every request gets the envelope
/// of `status` and `message`, with the token "token-815" and the user id 815.
inline orvex::testing::LoopbackServer::Reply LoginReply(int status, const std::string& message) {
  return [status, message](const httplib::Request&, httplib::Response& reply) {
    reply.set_header("usertoken", "token-815");
    reply.set_content(R"({"status":)" + std::to_string(status) + R"(,"result":815,"message":")" +
                          message + R"("})",
                      "application/json");
  };
}

/// Runs each test in a fresh working directory (the centre reads ./index.html and ./static and
/// writes ./config.json there) with a known current configuration, and serves the centre on a
/// free loopback port.
class CentreTest : public ::testing::Test {
 protected:
  CentreTest() : previous_dir_(std::filesystem::current_path()), dir_(temp_dir_.path()) {
    std::filesystem::current_path(dir_);
    SetCurrentConfig(StoredConfig());
  }

  ~CentreTest() override {
    centre_.reset();
    std::filesystem::current_path(previous_dir_);
  }

  /// An account that has saved before, so a save is not the first one.
  static config::Config StoredConfig() {
    config::Config stored;
    stored.User.Account = "kim";
    stored.User.Password = "stored-secret";
    stored.User.Auto = true;
    stored.GTPPath = "/usr/games/gnugo --mode gtp";
    stored.Game.Flag = config::MatchMode::kAccept;
    stored.Game.MatchKey = 5;
    stored.Game.AcceptSection = 250.5;
    stored.Game.AcceptBlack = std::vector<std::string>{"77", "301"};
    stored.Game.MainTime = 600;
    stored.Game.AcceptHandicap = 2;
    stored.Game.ByoYomiTime = 30;
    stored.Welcome = "have a good game";
    return stored;
  }

  /// Makes `config` current without writing ./config.json: saves write that file, and tests look
  /// at what they wrote.
  void SetCurrentConfig(const config::Config& config) {
    orvex::testing::WriteFile(seed_path_, config::EncodeConfig(config));
    ASSERT_TRUE(config_store_.Reload().ok());
  }

  config::Config CurrentConfig() const { return config_store_.Snapshot(); }
  std::string CurrentConfigText() const { return config::EncodeConfig(CurrentConfig()); }

  void StartCentre(HandlerSettings settings = {}) {
    centre_.reset();
    WebServerOptions options;
    options.port = 0;
    options.handlers = std::move(settings);
    auto started =
        WebServer::Start({config_store_, session_, status_board_, games_}, std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().text;
    centre_ = std::move(started).value();
  }

  /// A client that names the centre as its host, as a browser on the page does.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", centre_->Port());
    client.set_read_timeout(std::chrono::seconds(60));
    return client;
  }

  /// Sends one request as given, with a JSON body when `body` is not empty.
  httplib::Result Send(const std::string& method, const std::string& target,
                       const httplib::Headers& headers = {}, const std::string& body = "") {
    httplib::Request request;
    request.method = method;
    request.path = target;
    request.headers = headers;
    if (!body.empty()) {
      request.body = body;
      request.set_header("Content-Type", "application/json");
    }
    return Client().send(request);
  }

  std::string OwnOrigin() const { return "http://127.0.0.1:" + std::to_string(centre_->Port()); }

  /// Writes an executable shell script and returns its path.
  std::string WriteScript(const std::string& name, const std::string& body) {
    std::filesystem::path path = dir_ / name;
    WriteText(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  std::string SavedFile() const { return ReadFile(dir_ / "config.json"); }

  orvex::testing::TempDir temp_dir_;
  std::filesystem::path previous_dir_;
  std::filesystem::path dir_;
  orvex::testing::TempDir seed_dir_;
  const std::string seed_path_ = (seed_dir_.path() / "config.json").string();
  config::ConfigStore config_store_{seed_path_};
  user::Session session_;
  status::StatusBoard status_board_;
  archive::GameArchive games_{dir_ / "games"};
  std::unique_ptr<WebServer> centre_;
};

}  // namespace orvex::controller::testing
