/*
 * Keeps frames in arrival order behind one mutex, shared by the emitting tasks and the writer.
 */
#include "rtgame/socketio/outgoing_queue.h"

namespace orvex::socketio {

utils::Status OutgoingQueue::Push(std::string frame) {
  std::lock_guard lock(mutex_);
  if (closed_) return utils::Error{"socket.io: connection closed"};
  if (frames_.size() >= kCapacity) return utils::Error{"socket.io: outgoing queue full"};
  frames_.push_back(std::move(frame));
  return {};
}

OutgoingQueue::Taken OutgoingQueue::Take() {
  std::lock_guard lock(mutex_);
  if (frames_.empty()) return {};
  Taken taken{Outcome::kFrame, std::move(frames_.front())};
  frames_.pop_front();
  // Counted after the pop: a full queue of 500 leaves 499 and overflows, losing the frame just
  // taken, while 499 leaves 498 and delivers it.
  if (frames_.size() > kCloseAbove) return {Outcome::kOverflow, {}};
  return taken;
}

void OutgoingQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  frames_.clear();
}

}  // namespace orvex::socketio
