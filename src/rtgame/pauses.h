#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace orvex::rtgame {

/// The play client's waits. Every pause is a whole number of "seconds" (tests shorten the
/// second), and every wait ends early, reporting false, once the play client shuts down.
class Pauses {
 public:
  explicit Pauses(std::chrono::milliseconds second) : second_(second) {}
  Pauses(const Pauses&) = delete;
  Pauses& operator=(const Pauses&) = delete;

  /// Waits `seconds`; false when the play client shuts down meanwhile.
  bool Pause(int64_t seconds) {
    return PauseUnless(seconds, [] { return false; });
  }

  /// Waits `seconds`, or less when `woken()` holds after a Notify(); false on shutdown.
  template <typename Predicate>
  bool PauseUnless(int64_t seconds, Predicate woken) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, stop_.get_token(), second_ * seconds, woken);
    return !stop_.stop_requested();
  }

  /// Waits until `ready()` holds, checking it again after every Notify(); false on shutdown.
  template <typename Predicate>
  bool WaitUntil(Predicate ready) {
    std::unique_lock lock(mutex_);
    return changed_.wait(lock, stop_.get_token(), ready);
  }

  /// Something a WaitUntil may be waiting for has changed.
  void Notify();

  /// Ends every wait, now and later.
  void Stop() { stop_.request_stop(); }
  std::stop_token Token() const { return stop_.get_token(); }
  std::chrono::milliseconds Second() const { return second_; }

 private:
  const std::chrono::milliseconds second_;
  std::stop_source stop_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
};

}  // namespace orvex::rtgame
