#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::utils {

/// The failures in a row of something that is tried again and again (a redial, a login), told in
/// the log without a line per attempt: the first failure, a new kind of failure, and a reminder
/// when the count reaches 2, 4, 8, ... each say how many failed and since when; a success after
/// failures says so once. Pure bookkeeping: the caller logs the lines and keeps the time.
class FailureStreak {
 public:
  using Clock = std::chrono::system_clock;

  /// `what` names the attempt in the lines ("redial", "login").
  explicit FailureStreak(std::string what) : what_(std::move(what)) {}

  /// Counts a failure with this error text at `now`; the line to log, or nullopt when the log
  /// has told enough.
  std::optional<std::string> Failed(std::string_view error, Clock::time_point now);
  /// Ends the streak; the line to log when it followed failures.
  std::optional<std::string> Succeeded(Clock::time_point now);

 private:
  std::string Since(Clock::time_point now) const;

  const std::string what_;
  int64_t failures_ = 0;
  Clock::time_point first_;
  std::string last_error_;
};

}  // namespace orvex::utils
