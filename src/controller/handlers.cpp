#include "controller/handlers.h"

#include <memory>
#include <mutex>
#include <utility>

#include "controller/save_request.h"
#include "user/user.h"
#include "utils/config/config.h"
#include "utils/config/config_json.h"
#include "utils/json_text.h"

namespace orvex::controller {

namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kHtmlType[] = "text/html; charset=utf-8";

void ReplySuccess(httplib::Response& response) {
  utils::OrderedJson reply;
  reply["code"] = "success";
  response.set_content(utils::JsonText(reply), kJsonType);
}

void ReplyStatus(httplib::Response& response, const utils::Status& status) {
  if (status.ok()) return ReplySuccess(response);
  ReplyError(response, status.error().text);
}

// Reads the request into a copy of the current configuration and, when that and the write of
// ./config.json succeed, makes the copy current; a failed request changes nothing. Returns
// whether the configuration held no account or no password before.
utils::Status SaveUnderLock(const httplib::Request& request, bool& is_first) {
  std::lock_guard lock(config::ConfigMutex());
  std::shared_ptr<config::Config>& current = config::AppConfig();
  if (!current) current = std::make_shared<config::Config>();
  is_first = current->User.Account.empty() || current->User.Password.empty();
  config::Config updated = *current;
  if (utils::Status read = ReadSaveRequest(request, updated); !read.ok()) return read;
  updated.User.Auto = 1;
  if (utils::Status saved = config::Save(updated); !saved.ok()) return saved;
  *current = std::move(updated);
  return {};
}

}  // namespace

void ReplyError(httplib::Response& response, const std::string& message, int status) {
  utils::OrderedJson reply;
  reply["code"] = "error";
  reply["message"] = message;
  response.status = status;
  response.set_content(utils::JsonText(reply), kJsonType);
}

Handlers::Handlers(Page page, HandlerSettings settings)
    : page_(std::move(page)),
      settings_(std::move(settings)),
      engine_checker_(settings_.engine_check_limit) {}

void Handlers::Index(const httplib::Request&, httplib::Response& response) const {
  response.set_content(page_.Index(), kHtmlType);
}

void Handlers::BuiltInStatic(const httplib::Request& request, httplib::Response& response) const {
  const std::string path = request.matches[1];
  std::optional<std::string_view> file = Page::BuiltInStatic(path);
  if (!file) {
    response.status = 404;
    return;
  }
  response.set_content(file->data(), file->size(), ContentTypeFor(path).c_str());
}

void Handlers::Load(const httplib::Request&, httplib::Response& response) const {
  config::Config current = config::CopyAppConfig();
  current.User.Password.clear();
  response.set_content(config::EncodeConfig(current), kJsonType);
}

void Handlers::Save(const httplib::Request& request, httplib::Response& response) {
  bool is_first = false;
  utils::Status saved = SaveUnderLock(request, is_first);
  if (saved.ok() && is_first) LogInFirstTime();
  ReplyStatus(response, saved);
}

void Handlers::LogInFirstTime() const {
  user::AutoLogin(settings_.login_url, [this] {
    if (settings_.hooks.LoadGTP) settings_.hooks.LoadGTP();
    if (settings_.hooks.Login) settings_.hooks.Login();
  });
}

void Handlers::TestGtp(const httplib::Request& request, httplib::Response& response) {
  const std::string path = request.get_param_value("path");
  if (path.empty()) return ReplyError(response, "please setting client");
  ReplyStatus(response, engine_checker_.Check(path));
}

}  // namespace orvex::controller
