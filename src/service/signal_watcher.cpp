/*
 * Turns blocked signals into actions on a single thread: Start opens a signalfd, and Watch waits
 * on it together with the stop flag and the drain deadline. The first stop request begins the
 * drain and may set the deadline; a second request, or the deadline passing, leads to StopNow,
 * which runs its action once. The drain state is touched only on the watcher's thread, so it needs
 * no lock. The signals must be blocked beforehand, or they take their usual effect instead of
 * waiting in the descriptor.
 */
#include "service/signal_watcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "utils/log.h"
#include "utils/thread_name.h"

namespace orvex::service {

namespace {

// Both the thread mask and the signalfd use this set, so what is blocked is what is read.
sigset_t StopAndReloadSignals() {
  sigset_t signals;
  ::sigemptyset(&signals);
  ::sigaddset(&signals, SIGTERM);
  ::sigaddset(&signals, SIGINT);
  ::sigaddset(&signals, SIGHUP);
  return signals;
}

utils::Error SystemError(const std::string& what, int error) {
  return utils::Error{what + ": " + std::strerror(error)};
}

// Runs an action on the watcher's thread, which no exception may leave.
void Run(const std::function<void()>& action, const char* name) noexcept {
  if (!action) return;
  try {
    action();
  } catch (const std::exception& fault) {
    utils::Logf("the {} action failed: {}\n", name, fault.what());
  } catch (...) {
    utils::Logf("the {} action failed\n", name);
  }
}

}  // namespace

std::optional<std::chrono::milliseconds> DrainLimitOf(const config::Config& config) {
  // Beyond this a deadline would not fit the clock; nobody waits that long anyway.
  constexpr std::chrono::minutes kLongestLimit = std::chrono::days(365 * 100);
  // 0 is accepted and gives a deadline that is due as soon as the drain begins; the largest value
  // accepted is 52,560,000 minutes (36,500 days).
  if (config.DrainLimit < 0 || config.DrainLimit > kLongestLimit.count()) return std::nullopt;
  return std::chrono::minutes(config.DrainLimit);
}

utils::Status BlockStopAndReloadSignals() {
  const sigset_t signals = StopAndReloadSignals();
  if (int error = ::pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    return SystemError("cannot block the stop and reload signals", error);
  }
  return {};
}

utils::Result<std::unique_ptr<SignalWatcher>> SignalWatcher::Start(SignalActions actions,
                                                                   DrainLimit limit) {
  const sigset_t signals = StopAndReloadSignals();
  utils::UniqueFd fd(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!fd.Valid()) return SystemError("cannot watch the stop and reload signals", errno);
  return std::unique_ptr<SignalWatcher>(
      new SignalWatcher(std::move(fd), std::move(actions), std::move(limit)));
}

// watcher_ is declared last, so the thread starts only after the members it uses are initialised.
SignalWatcher::SignalWatcher(utils::UniqueFd signals, SignalActions actions, DrainLimit limit)
    : signals_(std::move(signals)),
      actions_(std::move(actions)),
      limit_(std::move(limit)),
      watcher_([this](std::stop_token stop) { Watch(stop); }) {}

void SignalWatcher::Stop() {
  watcher_.request_stop();
  // After a first Stop the thread is no longer joinable, so a repeated call does nothing.
  if (watcher_.joinable()) watcher_.join();
}

void SignalWatcher::Watch(std::stop_token stop) {
  utils::NameThisThread("signals");
  // A stop token cannot wake a poll by itself, so the callback raises the flag that the wait
  // watches.
  std::stop_callback wake_on_stop(stop, [this] { stopped_.Raise(); });
  for (;;) {
    const utils::WaitLimits limits{.cancel = {&stopped_}, .deadline = drain_deadline_};
    const utils::WaitOutcome outcome = utils::WaitReady(signals_.Get(), POLLIN, limits);
    if (outcome == utils::WaitOutcome::kClosed) return;
    if (outcome == utils::WaitOutcome::kTimedOut) {
      StopNow("the drain lasted longer than its limit");
      continue;
    }
    signalfd_siginfo received{};
    // The descriptor is non-blocking: when there is no whole record to read, the loop goes back to
    // waiting.
    if (::read(signals_.Get(), &received, sizeof received) != sizeof received) continue;
    if (received.ssi_signo == SIGHUP) {
      Run(actions_.reload, "reload");
    } else {
      OnStopRequest();
    }
  }
}

void SignalWatcher::OnStopRequest() {
  if (draining_) return StopNow("a second stop request");
  draining_ = true;
  std::optional<std::chrono::milliseconds> limit = limit_ ? limit_() : std::nullopt;
  // Set before the action runs, so the time the action takes counts towards the limit.
  if (limit) drain_deadline_ = utils::SteadyClock::now() + *limit;
  Run(actions_.drain, "drain");
}

void SignalWatcher::StopNow(std::string_view reason) {
  // A deadline that has passed would make each later wait time out at once.
  drain_deadline_.reset();
  if (stopping_now_) return;
  stopping_now_ = true;
  utils::Logf("{}: stopping at once\n", reason);
  Run(actions_.stop_now, "stop");
}

}  // namespace orvex::service
