/*
 * Wakes all current waits to recheck their conditions.
 */
#include "rtgame/pauses.h"

namespace orvex::rtgame {

// Taking the mutex first means no waiter between check and sleep misses this.
void Pauses::Notify() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

}  // namespace orvex::rtgame
