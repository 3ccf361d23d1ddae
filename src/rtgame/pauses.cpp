#include "rtgame/pauses.h"

namespace orvex::rtgame {

bool Pauses::Pause(int64_t seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, stop_.get_token(), second_ * seconds, [] { return false; });
  return !stop_.stop_requested();
}

void Pauses::Notify() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

}  // namespace orvex::rtgame
