#pragma once

// A play client wired to test doubles that behave like the real peers: an in-memory recorder in
// place of the real-time connection, the scripted fake engine as a real child process, and a
// real HTTP server on loopback for the service, the real-time server's HTTP endpoints and the
// scoring service.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_store.h"
#include "recorder.h"
#include "rtgame/play_client.h"
#include "support/temp_dir.h"
#include "unit/loopback_server.h"
#include "user/session.h"

namespace orvex::rtgame::testing {

/// Collects what the program logs and prints while it lives.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();

  std::vector<std::string> LogLines() const;
  std::string Printed() const;
  /// Waits (up to a generous cap) until a log line contains `text`.
  bool WaitForLog(const std::string& text) const;
  /// Waits (up to a generous cap) until the printed output contains `text` `count` times.
  bool WaitForPrinted(const std::string& text, size_t count = 1) const;
  size_t CountLog(const std::string& text) const;
  size_t CountPrinted(const std::string& text) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string log_;
  std::string printed_;
};

class PlayTest : public ::testing::Test {
 protected:
  PlayTest();
  ~PlayTest() override;

  // ---- Engine --------------------------------------------------------------------------------
  /// A fake engine in serve mode that records every command line; `directives` come before
  /// "serve" (for example "moves c3 resign" or "answer known_command = true\n\n").
  std::string ServingEngine(const std::string& directives = "");
  /// The command line of the fake engine running `script`.
  std::string FakeEngine(const std::string& script);
  /// Writes a file in the test's directory and returns its path.
  std::string WriteFile(const std::string& name, const std::string& text);
  std::string PathOf(const std::string& name) const;
  /// The command lines the engine has read, one per element.
  std::vector<std::string> EngineCommands(const std::string& record = "commands") const;

  // ---- Configuration and play client ---------------------------------------------------------
  /// The configuration installed by StartGame (auto login off); the session holds token "tok"
  /// and user id 815.
  config::Config config_;
  /// Options for the play client: recorder dialer, loopback endpoints, short seconds.
  GameOptions Options();
  /// Installs config_, creates the play client with `engine` as its command line and raises
  /// the first "connection".
  void StartGame(const std::string& engine);
  /// Writes `config` to the configuration file the play client reads after a game, and makes it
  /// the current configuration.
  void SetConfig(const config::Config& config);

  /// The connection the play client uses now.
  RecordedLink& Link() const { return *recorder_.Latest(); }
  /// Delivers an event and waits until the play client has acted on it, the engine's work
  /// included (Link().Deliver only hands it over).
  void Deliver(const std::string& event, const utils::Json& payload) const;
  /// Checks `holds` until it holds, up to a generous cap; false if it never does.
  static bool Eventually(const std::function<bool()>& holds);
  /// Enters room `room` through a "waiting" event.
  void EnterRoom(int room);
  /// Enters room 57 and delivers its "init" with `game_info`.
  void InitGame(const utils::Json& game_info);
  /// A game on 9 lines, being played, the play client black and to move, no move played.
  static utils::Json NineByNine();
  /// Payloads of emitted events named `event`.
  std::vector<std::string> Sent(const std::string& event) const { return Link().Payloads(event); }
  std::vector<std::string> SentNames() const;

  // ---- HTTP peers ----------------------------------------------------------------------------
  using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;
  /// Answers requests to `path` (any method) with `reply`; others get 404.
  void Route(const std::string& path, Reply reply);
  /// An envelope answer with status 200.
  static Reply Envelope(const utils::Json& envelope);
  std::vector<orvex::testing::RecordedRequest> RequestsTo(const std::string& path) const;

  orvex::testing::TempDir dir_;
  config::ConfigStore config_store_{(dir_.path() / "config.json").string()};
  user::Session session_;
  status::StatusBoard status_board_;
  archive::GameArchive games_{dir_.path() / "games"};
  Recorder recorder_;
  OutputCapture output_;
  std::chrono::milliseconds second_{10};
  std::unique_ptr<Game> game_;

 private:
  mutable std::mutex routes_mutex_;
  std::map<std::string, Reply> routes_;
  orvex::testing::LoopbackServer server_;
};

/// The JSON text of an envelope payload as the server sees it, with the test's credentials:
/// {"hall":"1","platform":4,"room":<room>,"user_id":815} plus `own` members.
std::string WithEnvelope(const std::string& room, const utils::Json& own = utils::Json::object());

}  // namespace orvex::rtgame::testing
