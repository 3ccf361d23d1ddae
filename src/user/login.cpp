/*
 * Logs the account in over HTTP, once or repeatedly. TryLogin makes a single attempt and says
 * whether its failure may pass; Login hands back just the status, while AutoLogin loops on that
 * verdict, waiting between attempts, and runs the continuation after a success. Each attempt takes
 * its own snapshot of the configuration and reads the password again.
 */
#include "user/login.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/httpclient.h"
#include "user/password.h"
#include "utils/check_error.h"
#include "utils/failure_streak.h"
#include "utils/log.h"
#include "utils/md5.h"

namespace orvex::user {

namespace {

constexpr int64_t kLoginSucceeded = 1200;

struct Attempt {
  // Meaningful only when `status` is a failure; false means that another attempt would not help.
  utils::Status status;
  bool worth_retrying = false;
};

utils::Error LoginError(std::string_view message) {
  return utils::Error{"Error: " + std::string(message) + "\n"};
}

// The user id is the reply's Result with its fraction dropped; anything that is not a number
// within the 64-bit range cannot be one.
std::optional<int64_t> UserIdOf(const utils::Json& result) {
  if (!result.is_number()) return std::nullopt;
  double id = std::trunc(result.get<double>());
  // The limits are -2^63 and 2^63; the upper one is excluded because it no longer fits int64_t,
  // and casting it would be undefined. Written as a negated range so that NaN, which fails every
  // comparison, is rejected too. A Result of 42.9 gives 42.
  if (!(id >= -9223372036854775808.0 && id < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(id);
}

// The network blinking or an overloaded server may pass; a refusal or a broken reply will not.
bool IsPassingFault(const platform::Exchange& exchange) {
  return exchange.failure == platform::Failure::kTransport ||
         (exchange.failure == platform::Failure::kHttpStatus && exchange.http_status >= 500);
}

Attempt TryLogin(const std::string& url, const config::ConfigStore& config, Session& session) {
  const config::Config settings = config.Snapshot();
  utils::Result<std::string> password = AccountPassword(settings, CredentialsDirectory());
  if (!password.ok()) return {LoginError(password.error().text), false};
  // Checked before anything is sent, so an incomplete configuration costs no request and is not
  // retried.
  if (settings.User.Account.empty() || password->empty()) {
    return {LoginError("please config user info"), false};
  }
  utils::Json body = {{"account", settings.User.Account}, {"password", utils::GenMD5(*password)}};
  platform::Exchange exchange = platform::Send("POST", url, body, platform::GenHeaders());
  if (!exchange.response.ok()) return {exchange.response.error(), IsPassingFault(exchange)};
  const platform::HttpResponse& reply = exchange.response.value();
  if (reply.Status != kLoginSucceeded) return {LoginError(reply.Message), false};
  std::optional<int64_t> user_id = UserIdOf(reply.Result);
  if (!user_id) return {LoginError("invalid user id"), false};
  // Reached only after every check has passed, which is what leaves the session untouched on
  // failure.
  session.Establish(reply.GetHeader("usertoken"), *user_id);
  utils::Log("success login");
  return {};
}

// The back-off: the policy's waits in turn, then its last one for as long as the failure lasts.
std::chrono::milliseconds WaitBefore(size_t retries, const RetryPolicy& retry) {
  // Without this guard size() - 1 would wrap around and index an empty vector. With the default
  // waits, retries 0 gives 1 s, 3 gives 8 s, and 9 is capped to index 3, again 8 s.
  if (retry.waits.empty()) return std::chrono::seconds(1);
  return retry.waits[std::min(retries, retry.waits.size() - 1)];
}

// Returns false when `stop` ended the wait early.
bool WaitUnlessStopped(std::chrono::milliseconds wait, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate is constantly false, so a spurious wake-up does not end the wait; only the
  // time-out or a stop request does. A default token can never be stopped and waits in full.
  woken.wait_for(lock, stop, wait, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace

utils::Status Login(const std::string& url, const config::ConfigStore& config, Session& session) {
  return TryLogin(url, config, session).status;
}

void AutoLogin(const std::string& url, const config::ConfigStore& config, Session& session,
               const std::function<void()>& continuation, const RetryPolicy& retry) {
  if (!config.Snapshot().User.Auto) return;
  utils::FailureStreak failures("login");
  for (size_t retries = 0;; ++retries) {
    Attempt attempt = TryLogin(url, config, session);
    if (attempt.status.ok()) {
      if (auto line = failures.Succeeded(std::chrono::system_clock::now())) utils::Log(*line);
      break;
    }
    // Ends the process on a refusal, so the lines below deal with passing faults only.
    if (!attempt.worth_retrying) utils::CheckError(attempt.status);
    if (auto line =
            failures.Failed(attempt.status.error().text, std::chrono::system_clock::now())) {
      utils::Log(*line);
    }
    if (!WaitUnlessStopped(WaitBefore(retries, retry), retry.stop)) return;
  }
  continuation();
}

}  // namespace orvex::user
