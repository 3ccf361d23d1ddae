#include "utils/failure_streak.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <bit>
#include <ctime>

namespace orvex::utils {

namespace {

// Error texts of some facilities end with a line feed; the lines here add their own.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> FailureStreak::Failed(std::string_view error, Clock::time_point now) {
  error = Trimmed(error);
  if (failures_++ == 0) {
    first_ = now;
    last_error_ = error;
    return fmt::format("{} failed: {}", what_, error);
  }
  const bool new_kind = error != last_error_;
  last_error_ = error;
  if (!new_kind && !std::has_single_bit(static_cast<uint64_t>(failures_))) return std::nullopt;
  return fmt::format("{} failed {} times {}: {}", what_, failures_, Since(now), error);
}

std::optional<std::string> FailureStreak::Succeeded(Clock::time_point now) {
  if (failures_ == 0) return std::nullopt;
  std::string line = fmt::format("{} succeeded after {} failures {}", what_, failures_, Since(now));
  failures_ = 0;
  last_error_.clear();
  return line;
}

// "since 2026-12-16 08:15:03 UTC (75 s)": log lines carry no time of their own.
std::string FailureStreak::Since(Clock::time_point now) const {
  const std::time_t first = Clock::to_time_t(first_);
  const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(now - first_);
  return fmt::format("since {:%Y-%m-%d %H:%M:%S} UTC ({} s)", fmt::gmtime(first), lasted.count());
}

}  // namespace orvex::utils
