#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "config/config.h"
#include "utils/fd_io.h"
#include "utils/result.h"

namespace orvex::service {

/// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and so in every thread it starts
/// afterwards, so that only a SignalWatcher receives them. main calls it before any other thread
/// starts: a thread started earlier would still take them and end the process.
utils::Status BlockStopAndReloadSignals();

/// What a SignalWatcher does on each request; each runs on the watcher's thread and must return
/// promptly.
struct SignalActions {
  /// The first SIGTERM or SIGINT: take no new game, finish the one in progress, then exit.
  std::function<void()> drain;
  /// A second SIGTERM or SIGINT, or a drain that outlasted its limit: stop at once.
  std::function<void()> stop_now;
  /// SIGHUP: read the configuration again.
  std::function<void()> reload;
};

/// The longest a drain may take (nullopt: no limit). Asked when a drain begins, so a limit
/// changed by a reload applies.
using DrainLimit = std::function<std::optional<std::chrono::milliseconds>()>;

/// The drain limit `config` sets: nullopt for a negative value, or one too large to wait for.
std::optional<std::chrono::milliseconds> DrainLimitOf(const config::Config& config);

/// Waits on a thread of its own for the signals BlockStopAndReloadSignals blocked and turns them
/// into SignalActions. Once stop_now ran, later stop requests are ignored; SIGHUP always reloads.
/// Destroying the watcher stops and joins its thread.
class SignalWatcher {
 public:
  /// Starts watching; fails with the system's reason when the signals cannot be watched.
  static utils::Result<std::unique_ptr<SignalWatcher>> Start(SignalActions actions,
                                                             DrainLimit limit);
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  /// Stops the thread and waits for it; no action runs after it returns. Not for the actions
  /// themselves: they run on that thread.
  void Stop();

 private:
  SignalWatcher(utils::UniqueFd signals, SignalActions actions, DrainLimit limit);
  void Watch(std::stop_token stop);
  void OnStopRequest();
  void StopNow(std::string_view reason);

  const utils::UniqueFd signals_;
  const SignalActions actions_;
  const DrainLimit limit_;
  utils::EventFlag stopped_;
  std::optional<utils::SteadyClock::time_point> drain_deadline_;
  bool draining_ = false;
  bool stopping_now_ = false;
  std::jthread watcher_;  // last member: stopped and joined before the rest goes
};

}  // namespace orvex::service
