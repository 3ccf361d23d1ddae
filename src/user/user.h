#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "utils/result.h"

namespace orvex::user {

// The account login. It works on the User record (config::User) of the current configuration,
// config::AppConfig(): it takes the configuration lock only to copy the account and password out
// and, after the reply, to write the token and user id into the record that is current then; the
// request itself runs without the lock. The password leaves the program only as its MD5 digest,
// and neither it nor the token is ever logged.
//
// The errors made here read "Error: " + message + "\n"; the messages are "please config user
// info", "invalid user id" (a success reply without a numeric user id) and the service's own.

/// Logs the account in at `url` (the program always passes config::APIUrl). On success (service
/// status 1200) stores the "usertoken" header field (empty when missing) as the token and the
/// reply's Result, without its fraction, as the user id, and logs "success login". On failure the
/// token and user id keep their values; an HTTP failure is returned as the client gave it.
utils::Status Login(const std::string& url);

/// How AutoLogin retries a login that failed on the way (a transport failure or an HTTP status of
/// 500 or more) rather than being refused.
struct RetryPolicy {
  /// The waits before each further attempt; after the last one the failure is fatal.
  std::vector<std::chrono::milliseconds> waits = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                  std::chrono::seconds(4), std::chrono::seconds(8),
                                                  std::chrono::seconds(16)};
  /// Ends a wait early; AutoLogin then returns without running the continuation.
  std::stop_token stop;
};

/// The automatic login. Does nothing, and skips the continuation, unless the current
/// configuration's Auto is 1. Otherwise logs in, retrying passing faults as `retry` says (one log
/// line per retry); a login that still fails ends the process through CheckError (exit status 1).
/// After a success, runs `continuation` in the calling task, with no lock held.
void AutoLogin(const std::string& url, const std::function<void()>& continuation,
               const RetryPolicy& retry = {});

/// The token of the current configuration's last successful login; "" before it.
std::string GetToken();

/// The user id of the current configuration's last successful login; 0 before it.
int64_t GetUserId();

}  // namespace orvex::user
