#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "user/user.h"
#include "utils/check_error.h"
#include "utils/config/config.h"
#include "utils/httpclient/httpclient.h"
#include "utils/log.h"
#include "utils/md5.h"

namespace orvex::user {

namespace {

constexpr int64_t kLoginSucceeded = 1200;

struct Credentials {
  std::string account;
  std::string password;
};

struct Attempt {
  utils::Status status;
  bool worth_retrying = false;
};

utils::Error LoginError(std::string_view message) {
  return utils::Error{"Error: " + std::string(message) + "\n"};
}

Credentials CopyCredentials() {
  std::lock_guard lock(config::ConfigMutex());
  const auto& current = config::AppConfig();
  if (!current) return {};
  return {current->User.Account, current->User.Password};
}

bool AutoLoginEnabled() {
  std::lock_guard lock(config::ConfigMutex());
  return config::AppConfig() && config::AppConfig()->User.Auto == 1;
}

void StoreCredentials(const std::string& token, int64_t user_id) {
  std::lock_guard lock(config::ConfigMutex());
  const auto& current = config::AppConfig();
  if (!current) return;
  current->User.token = token;
  current->User.userId = user_id;
}

// The user id is the reply's Result with its fraction dropped; anything that is not a number
// within the 64-bit range cannot be one.
std::optional<int64_t> UserIdOf(const utils::Json& result) {
  if (!result.is_number()) return std::nullopt;
  double id = std::trunc(result.get<double>());
  if (!(id >= -9223372036854775808.0 && id < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(id);
}

// The network blinking or an overloaded server may pass; a refusal or a broken reply will not.
bool IsPassingFault(const httpclient::Exchange& exchange) {
  return exchange.failure == httpclient::Failure::kTransport ||
         (exchange.failure == httpclient::Failure::kHttpStatus && exchange.http_status >= 500);
}

Attempt TryLogin(const std::string& url) {
  Credentials credentials = CopyCredentials();
  if (credentials.account.empty() || credentials.password.empty()) {
    return {LoginError("please config user info"), false};
  }
  utils::Json body = {{"account", credentials.account},
                      {"password", utils::GenMD5(credentials.password)}};
  httpclient::Exchange exchange = httpclient::Send("POST", url, body, httpclient::GenHeaders());
  if (!exchange.response.ok()) return {exchange.response.error(), IsPassingFault(exchange)};
  const httpclient::HttpResponse& reply = exchange.response.value();
  if (reply.Status != kLoginSucceeded) return {LoginError(reply.Message), false};
  std::optional<int64_t> user_id = UserIdOf(reply.Result);
  if (!user_id) return {LoginError("invalid user id"), false};
  StoreCredentials(reply.GetHeader("usertoken"), *user_id);
  utils::Log("success login");
  return {};
}

// Returns false when `stop` ended the wait early.
bool WaitUnlessStopped(std::chrono::milliseconds wait, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, wait, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace

utils::Status Login(const std::string& url) { return TryLogin(url).status; }

void AutoLogin(const std::string& url, const std::function<void()>& continuation,
               const RetryPolicy& retry) {
  if (!AutoLoginEnabled()) return;
  Attempt attempt = TryLogin(url);
  for (std::chrono::milliseconds wait : retry.waits) {
    if (!attempt.worth_retrying) break;
    utils::Logf("login failed ({}), trying again in {:g} s", attempt.status.error().text,
                std::chrono::duration<double>(wait).count());
    if (!WaitUnlessStopped(wait, retry.stop)) return;
    attempt = TryLogin(url);
  }
  utils::CheckError(attempt.status);
  continuation();
}

std::string GetToken() {
  std::lock_guard lock(config::ConfigMutex());
  return config::AppConfig() ? config::AppConfig()->User.token : "";
}

int64_t GetUserId() {
  std::lock_guard lock(config::ConfigMutex());
  return config::AppConfig() ? config::AppConfig()->User.userId : 0;
}

}  // namespace orvex::user
