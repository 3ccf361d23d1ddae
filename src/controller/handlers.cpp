/*
 * Answers the endpoints of the configuration centre from the shared configuration, status board
 * and saved games. The read endpoints turn a snapshot or a stored record into a reply. Save
 * updates the configuration and, the first time, also logs the account in and runs the play hooks
 * before it replies. TestGtp hands a command line to the engine checker. Failures mostly go
 * through ReplyError, which puts a message in JSON, while an unknown file gets a bare 404.
 */
#include "controller/handlers.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "config/config_json.h"
#include "controller/game_review.h"
#include "controller/save_request.h"
#include "status/metrics_text.h"
#include "status/status_json.h"
#include "user/password.h"
#include "user/refresh.h"
#include "utils/json_text.h"

namespace orvex::controller {

namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kHtmlType[] = "text/html; charset=utf-8";
constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char kSgfType[] = "application/x-go-sgf; charset=utf-8";

void ReplySuccess(httplib::Response& response) {
  utils::OrderedJson reply;
  reply["code"] = "success";
  response.set_content(utils::JsonText(reply), kJsonType);
}

void ReplyStatus(httplib::Response& response, const utils::Status& status) {
  if (status.ok()) return ReplySuccess(response);
  ReplyError(response, status.error().text);
}

// Reads the request into the configuration and writes ./config.json; a failed request changes
// nothing. Sets `is_first` when the configuration held no account or no password before (in
// config.json or elsewhere).
utils::Status ApplySaveRequest(config::ConfigStore& store, const httplib::Request& request,
                               bool& is_first) {
  // The check and the change share one Update call, so `is_first` describes the same configuration
  // that the request then modifies.
  return store.Update([&](config::Config& config) {
    const bool no_password = config.User.Password.empty() &&
                             !user::PasswordKeptElsewhere(config, user::CredentialsDirectory());
    // Worked out before ReadSaveRequest, which puts the request's values into `config` and would
    // hide that the account or password was missing.
    is_first = config.User.Account.empty() || no_password;
    // Returning the error here hands it to Update, and automatic login is not turned on.
    if (utils::Status read = ReadSaveRequest(request, config); !read.ok()) return read;
    config.User.Auto = true;
    return utils::Status{};
  });
}

// The index line of the saved game `file`, when the index lists it.
std::optional<archive::IndexEntry> EntryOf(const archive::GameArchive& games,
                                           std::string_view file) {
  utils::Result<std::vector<archive::IndexEntry>> entries = games.List();
  // An unreadable index gives the same result as an unlisted file: the review goes ahead with
  // "game" set to null.
  if (!entries.ok()) return std::nullopt;
  for (archive::IndexEntry& entry : *entries) {
    // Moving out of the list is fine because the list is local and ends with this return.
    if (entry.file == file) return std::move(entry);
  }
  return std::nullopt;
}

}  // namespace

void ReplyError(httplib::Response& response, const std::string& message, int status) {
  utils::OrderedJson reply;
  reply["code"] = "error";
  reply["message"] = message;
  response.status = status;
  response.set_content(utils::JsonText(reply), kJsonType);
}

// The checker takes its limit from settings_, not from the moved-from parameter, so settings_ must
// stay declared before engine_checker_.
Handlers::Handlers(Page page, SharedState state, HandlerSettings settings)
    : page_(std::move(page)),
      state_(state),
      settings_(std::move(settings)),
      engine_checker_(settings_.engine_check_limit) {}

void Handlers::Index(const httplib::Request&, httplib::Response& response) const {
  response.set_content(page_.Index(settings_.pages), kHtmlType);
}

void Handlers::BuiltInStatic(const httplib::Request& request, httplib::Response& response) const {
  // The file path is the first capture group of the route's pattern, so the route must be
  // registered with one.
  const std::string path = request.matches[1];
  std::optional<std::string_view> file = Page::BuiltInStatic(path);
  if (!file) {
    response.status = 404;
    return;
  }
  response.set_content(file->data(), file->size(), ContentTypeFor(path).c_str());
}

void Handlers::Load(const httplib::Request&, httplib::Response& response) const {
  config::Config current = state_.config.Snapshot();
  // Only this local copy loses its password; the stored configuration keeps it.
  current.User.Password.clear();
  response.set_content(config::EncodeConfig(current, config::OptionalKeys::kAlways), kJsonType);
}

void Handlers::Save(const httplib::Request& request, httplib::Response& response) {
  // Taken before the update because the first login needs the configuration as it was before the
  // save.
  const config::Config before = state_.config.Snapshot();
  bool is_first = false;
  utils::Status saved = ApplySaveRequest(state_.config, request, is_first);
  if (saved.ok() && is_first) LogInFirstTime(before);
  // The reply reports the save alone and, on a first save, is written once LogInFirstTime has
  // returned.
  ReplyStatus(response, saved);
}

void Handlers::LogInFirstTime(const config::Config& before) const {
  user::RetryPolicy retry;
  // This token lets CancelRequestsUnderWay end the login retries, which would otherwise hold up
  // the request during an outage.
  retry.stop = login_retries_.get_token();
  user::ReloadAndLogIn(
      before, settings_.login_url, state_.config, state_.session,
      [this] {
        // Calling an empty std::function throws, so each hook is tested first. The engine is
        // loaded before the real-time login is sent.
        if (settings_.hooks.LoadGTP) settings_.hooks.LoadGTP();
        if (settings_.hooks.Login) settings_.hooks.Login();
      },
      retry);
}

void Handlers::TestGtp(const httplib::Request& request, httplib::Response& response) {
  const std::string path = request.get_param_value("path");
  if (path.empty()) return ReplyError(response, "please setting client");
  // A line meant for one board size is tried with that size.
  int64_t board_size = EngineChecker::kCheckedBoardSize;
  if (request.has_param("size")) {
    const std::optional<int64_t> size = config::ParseBoardSizeKey(request.get_param_value("size"));
    // A bad size is answered before any engine is started; without the parameter the engine is
    // tried with 19.
    if (!size) return ReplyError(response, "size: want " + config::BoardSizeRange());
    board_size = *size;
  }
  ReplyStatus(response, engine_checker_.Check(path, board_size));
}

void Handlers::Status(const httplib::Request&, httplib::Response& response) const {
  // Keeps browsers from storing the reply, so each poll gets the current state.
  response.set_header("Cache-Control", "no-store");
  response.set_content(status::StatusJson(state_.status.Read(), std::chrono::system_clock::now()),
                       kJsonType);
}

void Handlers::Metrics(const httplib::Request&, httplib::Response& response) const {
  response.set_content(status::MetricsText(state_.status.Read(), std::chrono::system_clock::now()),
                       kMetricsType);
}

void Handlers::Games(const httplib::Request&, httplib::Response& response) const {
  utils::Result<std::vector<archive::IndexEntry>> entries = state_.games.List();
  // A failed listing answers with status 500, unlike the errors of Save, TestGtp and GameReview,
  // which keep 200.
  if (!entries.ok()) return ReplyError(response, entries.error().text, 500);
  utils::OrderedJson list = utils::OrderedJson::array();
  for (const archive::IndexEntry& entry : *entries) list.push_back(archive::EntryJson(entry));
  response.set_header("Cache-Control", "no-store");
  response.set_content(utils::JsonText(list), kJsonType);
}

void Handlers::GameRecord(const httplib::Request& request, httplib::Response& response) const {
  const std::string file = request.matches[1];
  utils::Result<std::string> record = state_.games.RecordText(file);
  if (!record.ok()) {
    response.status = 404;
    return;
  }
  // RecordText reads only names of plain characters, which need no quoting here.
  response.set_header("Content-Disposition", "attachment; filename=\"" + file + "\"");
  response.set_content(*record, kSgfType);
}

void Handlers::GameReview(const httplib::Request& request, httplib::Response& response) const {
  const std::string file = request.matches[1];
  // The size is asked for first so that an oversized record is turned away without being read into
  // memory.
  utils::Result<uintmax_t> size = state_.games.RecordSize(file);
  if (!size.ok()) {
    response.status = 404;
    return;
  }
  if (*size > kMaxReviewBytes) {
    // The size is rounded up: 1048577 bytes gives (1048577 + 1023) / 1024 = 1025 KiB. Rounding
    // down would claim that 1024 KiB is more than 1024 KiB.
    return ReplyError(response, fmt::format("the record is {} KiB, more than the {} KiB a review "
                                            "reads; download it to see it in another program",
                                            (*size + 1023) / 1024, kMaxReviewBytes / 1024));
  }
  utils::Result<std::string> record = state_.games.RecordText(file);
  // The size was found a moment ago, so a failure here is reported with a message instead of a
  // 404.
  if (!record.ok()) return ReplyError(response, record.error().text);
  utils::Result<utils::OrderedJson> review = ReviewJson(*record, EntryOf(state_.games, file));
  if (!review.ok()) return ReplyError(response, review.error().text);
  response.set_content(utils::JsonText(*review), kJsonType);
}

void Handlers::Analyses(const httplib::Request&, httplib::Response& response) const {
  response.set_header("Cache-Control", "no-store");
  response.set_content(status::AnalysesJson(state_.status.Read()), kJsonType);
}

}  // namespace orvex::controller
