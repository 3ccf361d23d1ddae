#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "utils/result.h"

namespace orvex::socketio {

/// The frames waiting to be written on one connection, shared by the tasks that emit and the one
/// writer. A queue that is filling faster than the peer reads means the peer is stuck, so the
/// queue enforces two limits: Push fails once kCapacity frames wait, and the writer is told to
/// close the connection when it takes a frame while more than kCloseAbove others still wait.
class OutgoingQueue {
 public:
  static constexpr size_t kCapacity = 500;
  static constexpr size_t kCloseAbove = 498;

  enum class Outcome {
    kFrame,     // `frame` is the next one to write
    kEmpty,     // nothing waits
    kOverflow,  // the backlog is too long: close the connection
  };
  struct Taken {
    Outcome outcome = Outcome::kEmpty;
    std::string frame;
  };

  /// Appends `frame`; fails when the queue is closed or full (the frame is then lost).
  utils::Status Push(std::string frame);

  /// Removes the oldest frame for the writer.
  Taken Take();

  /// Makes every later Push fail and drops what waits.
  void Close();

 private:
  std::mutex mutex_;
  std::deque<std::string> frames_;
  bool closed_ = false;
};

}  // namespace orvex::socketio
