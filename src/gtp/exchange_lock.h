#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace orvex::gtp {

/// A lock that a waiter can give up on at a deadline. (std::timed_mutex would do, but its timed
/// wait is invisible to ThreadSanitizer, which then reports every unlock as an error.)
class ExchangeLock {
 public:
  /// Waits until the lock is free or `deadline` has passed; true when it was taken.
  bool Acquire(std::optional<std::chrono::steady_clock::time_point> deadline);
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool held_ = false;
};

/// Holds an ExchangeLock from a successful Acquire until destroyed.
class ExchangeGuard {
 public:
  ExchangeGuard(ExchangeLock& lock, std::optional<std::chrono::steady_clock::time_point> deadline)
      : lock_(lock), held_(lock.Acquire(deadline)) {}
  ~ExchangeGuard() {
    if (held_) lock_.Release();
  }
  ExchangeGuard(const ExchangeGuard&) = delete;
  ExchangeGuard& operator=(const ExchangeGuard&) = delete;
  bool Held() const { return held_; }

 private:
  ExchangeLock& lock_;
  bool held_;
};

}  // namespace orvex::gtp
