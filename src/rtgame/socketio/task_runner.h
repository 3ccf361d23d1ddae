#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvex::socketio {

/// Runs each task in a thread of its own, so that a task that never returns blocks no other.
/// Threads that have finished are joined when the next task starts; destroying the runner asks
/// every running task to stop (through its stop token) and joins them all.
///
/// Must not be destroyed on one of its own threads.
class TaskRunner {
 public:
  using Task = std::function<void(std::stop_token)>;

  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  /// Starts `task` in a new thread, unless StopAll() has been called.
  void Spawn(Task task);

  /// Asks every running task to stop and refuses new ones.
  void StopAll();

 private:
  void MarkFinished(uint64_t id);
  std::vector<std::jthread> TakeFinished();

  std::mutex mutex_;
  bool stopping_ = false;
  uint64_t next_id_ = 0;
  std::map<uint64_t, std::jthread> running_;
  std::vector<uint64_t> finished_;
};

}  // namespace orvex::socketio
