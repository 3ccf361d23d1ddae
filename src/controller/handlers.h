#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "archive/game_archive.h"
#include "config/config_store.h"
#include "controller/engine_check.h"
#include "controller/page.h"
#include "status/status_board.h"
#include "user/session.h"

namespace orvex::controller {

/// The play-client actions that the first save runs once the account has logged in. Start-up
/// fills them from the play client; an empty one is skipped.
struct PlayHooks {
  /// Starts the engine of the saved command line; its failure is not reported to the page.
  std::function<void()> LoadGTP;
  /// Sends the real-time login.
  std::function<void()> Login;
};

/// What the centre shows and changes, owned by the program and outliving the centre: the
/// configuration, the session that the first save logs in, the status board the parts publish
/// to, and the saved games.
struct SharedState {
  config::ConfigStore& config;
  user::Session& session;
  const status::StatusBoard& status;
  const archive::GameArchive& games;
};

/// What the handlers need besides the request.
struct HandlerSettings {
  /// Which pages are served; Index gives the page made for them.
  Pages pages = Pages::kCentre;
  /// The account login address (config::APIUrl in the program).
  std::string login_url;
  PlayHooks hooks;
  /// Bounds the exchange with an engine under test.
  std::chrono::milliseconds engine_check_limit{std::chrono::seconds(10)};
};

/// The endpoints of the configuration centre. Every JSON reply except that of Load is
/// {"code":"success"} or {"code":"error","message":...}, with status 200 whatever the outcome.
class Handlers {
 public:
  Handlers(Page page, SharedState state, HandlerSettings settings);

  /// GET "/": the page (see Page::Index).
  void Index(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/static/<file>" of the built-in page.
  void BuiltInStatic(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/load": the current configuration in the form of ./config.json, password left empty.
  void Load(const httplib::Request& request, httplib::Response& response) const;
  /// POST "/save": reads the request into the configuration (see ReadSaveRequest), turns
  /// automatic login on and writes ./config.json, as one update of the configuration. When the
  /// configuration held no account or no password before (a password kept elsewhere counts, see
  /// user::AccountPassword), then logs what the save changed, logs the account in afresh and runs
  /// the play hooks, as every new configuration does (see user::ReloadAndLogIn; a refused login
  /// ends the program, as at start-up).
  void Save(const httplib::Request& request, httplib::Response& response);
  /// GET "/test?path=<command line>": tries the engine (see EngineChecker).
  void TestGtp(const httplib::Request& request, httplib::Response& response);

  /// GET "/status": what the program is doing, as status::StatusJson writes it.
  void Status(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/metrics": the counters and the thinking-time histogram in the Prometheus text format.
  void Metrics(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/games": the saved games as a JSON list of index entries, newest first.
  void Games(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/games/<file>": a saved game's SGF as a download; 404 for any name the index does not
  /// give.
  void GameRecord(const httplib::Request& request, httplib::Response& response) const;

  /// GET "/review/<file>": a saved game made ready for the review page (see ReviewJson); a record
  /// larger than kMaxReviewBytes or one that does not read answers 200 with "code" "error" and a
  /// message for people, a name the index does not give 404.
  void GameReview(const httplib::Request& request, httplib::Response& response) const;
  /// GET "/analyses": every analysis of the game in progress so far (see
  /// status::AnalysesJson), for a page opened in the middle of a game.
  void Analyses(const httplib::Request& request, httplib::Response& response) const;

  /// Gives up the engine tests and the login retries under way; for shutting the centre down.
  void CancelRequestsUnderWay() {
    engine_checker_.CancelAll();
    login_retries_.request_stop();
  }

  /// Whether the page comes from the working directory (see Page).
  bool PageFromDisk() const { return page_.FromDisk(); }

 private:
  void LogInFirstTime(const config::Config& before) const;

  const Page page_;
  const SharedState state_;
  const HandlerSettings settings_;
  EngineChecker engine_checker_;
  // A login outage is waited out for as long as it lasts, unless the centre shuts down.
  std::stop_source login_retries_;
};

/// Writes {"code":"error","message":<message>} as the reply, with `status`.
void ReplyError(httplib::Response& response, const std::string& message, int status = 200);

}  // namespace orvex::controller
