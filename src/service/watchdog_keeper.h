#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "service/notifier.h"

namespace orvex::service {

/// Keeps the service manager's watchdog fed while the program does its work: a thread of its own
/// pings at half the interval the manager expects, but only when `responsive` says the program
/// makes progress, so a program that hangs stops pinging and the manager restarts it. Without a
/// watchdog (see WatchdogInterval) no thread is started and nothing happens. Destroying the
/// keeper stops and joins its thread.
class WatchdogKeeper {
 public:
  /// Asked before each ping, on the keeper's thread; must not block for long.
  using Probe = std::function<bool()>;

  WatchdogKeeper(const Notifier& notifier, Probe responsive);
  WatchdogKeeper(const WatchdogKeeper&) = delete;
  WatchdogKeeper& operator=(const WatchdogKeeper&) = delete;

  /// Whether the manager expects pings, so that the keeper pings.
  bool Active() const { return pinger_.joinable(); }

 private:
  void PingWhileResponsive(std::stop_token stop, std::chrono::microseconds period);
  bool Responsive() const noexcept;

  const Notifier& notifier_;
  const Probe responsive_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread pinger_;  // last member: stopped and joined before the rest goes
};

}  // namespace orvex::service
