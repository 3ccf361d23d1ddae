/*
 * Runs the pings as a timed wait that a stop request cuts short, asking the probe after each full
 * period.
 */
#include "service/watchdog_keeper.h"

#include <utility>

#include "utils/thread_name.h"

namespace orvex::service {

WatchdogKeeper::WatchdogKeeper(const Notifier& notifier, Probe responsive)
    : notifier_(notifier), responsive_(std::move(responsive)) {
  if (std::optional<std::chrono::microseconds> interval = WatchdogInterval()) {
    // An interval of 30 s gives a ping every 15 s.
    pinger_ = std::jthread([this, period = *interval / 2](std::stop_token stop) {
      PingWhileResponsive(stop, period);
    });
  }
}

void WatchdogKeeper::PingWhileResponsive(std::stop_token stop, std::chrono::microseconds period) {
  utils::NameThisThread("watchdog");
  std::unique_lock lock(mutex_);
  // The predicate stays false, so the wait returns false both when the period ends and on a stop;
  // the second check tells them apart.
  while (!wake_.wait_for(lock, stop, period, [] { return false; }) && !stop.stop_requested()) {
    if (Responsive()) notifier_.WatchdogPing();
  }
}

// A probe that fails says nothing about progress, so it counts as no progress.
bool WatchdogKeeper::Responsive() const noexcept {
  try {
    return responsive_();
  } catch (...) {
    return false;
  }
}

}  // namespace orvex::service
