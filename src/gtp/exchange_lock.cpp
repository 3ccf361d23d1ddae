/*
 * Guards a flag with a mutex and a condition variable, so a caller can queue for an exchange and
 * leave at its deadline without taking it.
 */
#include "gtp/exchange_lock.h"

namespace orvex::gtp {

bool ExchangeLock::Acquire(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  auto free = [this] { return !held_; };
  if (!deadline) {
    freed_.wait(lock, free);
  } else if (!freed_.wait_until(lock, *deadline, free)) {
    return false;
  }
  held_ = true;
  return true;
}

void ExchangeLock::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  freed_.notify_one();
}

}  // namespace orvex::gtp
