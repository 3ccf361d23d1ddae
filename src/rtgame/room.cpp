/*
 * Copies the room id out under the mutex; a change notifies waits only after unlocking.
 */
#include "rtgame/room.h"

namespace orvex::rtgame {

std::string Room::Id() const {
  std::lock_guard lock(mutex_);
  return id_;
}

void Room::Enter(std::string id) {
  {
    std::lock_guard lock(mutex_);
    id_ = std::move(id);
  }
  pauses_.Notify();
}

}  // namespace orvex::rtgame
