#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "user/session.h"
#include "utils/result.h"

namespace orvex::user {

// The account login. It reads the account and password from a snapshot of the configuration and
// stores what the service answers in the session; no lock is held during the request. The
// password leaves the program only as its MD5 digest, and neither it nor the token is ever logged.
//
// The errors made here read "Error: " + message + "\n"; the messages are "please config user
// info", "invalid user id" (a success reply without a numeric user id) and the service's own.

/// Logs the account of `config` in at `url` (the program always passes config::APIUrl). On
/// success (service status 1200) establishes `session` with the "usertoken" header field (empty
/// when missing) as the token and the reply's Result, without its fraction, as the user id, and
/// logs "success login". On failure the session is left as it was; an HTTP failure is returned
/// as the client gave it.
utils::Status Login(const std::string& url, const config::ConfigStore& config, Session& session);

/// How AutoLogin retries a login that failed on the way (a transport failure, a time-out or an
/// HTTP status of 500 or more) rather than being refused: for as long as the failure lasts, so
/// that an outage of the service never ends an unattended program.
struct RetryPolicy {
  /// The waits before each further attempt; once they run out, the last one is repeated.
  std::vector<std::chrono::milliseconds> waits = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                  std::chrono::seconds(4), std::chrono::seconds(8)};
  /// Ends a wait early; AutoLogin then returns without running the continuation.
  std::stop_token stop;
};

/// The automatic login. Does nothing, and skips the continuation, unless the configuration's Auto
/// is on. Otherwise logs in, retrying passing faults as `retry` says until the login succeeds or
/// `retry.stop` ends the wait (the log tells the failures without a line per attempt: see
/// utils::FailureStreak); a refusal ends the process through CheckError (exit status 1). After a
/// success, runs `continuation` in the calling task, with no lock held.
void AutoLogin(const std::string& url, const config::ConfigStore& config, Session& session,
               const std::function<void()>& continuation, const RetryPolicy& retry = {});

}  // namespace orvex::user
