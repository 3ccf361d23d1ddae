/*
 * Files each task's thread in a map under an id; as its last act the thread puts that id on a
 * finished list, from which the next Spawn joins it.
 */
#include "rtgame/socketio/task_runner.h"

#include "utils/thread_name.h"

namespace orvex::socketio {

TaskRunner::~TaskRunner() {
  StopAll();
  // StopAll has already run, so no Spawn can add a thread after the swap below.
  std::map<uint64_t, std::jthread> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  // Joined outside the lock: finishing tasks take it to report themselves.
  running.clear();
}

void TaskRunner::Spawn(Task task) {
  // This join is short: a listed thread has left MarkFinished and only has to return.
  std::vector<std::jthread> finished = TakeFinished();
  finished.clear();
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  uint64_t id = next_id_++;
  // The lock is held across the emplace, so a task that ends at once waits in MarkFinished until
  // the map holds its thread.
  running_.emplace(id, std::jthread([this, id, task = std::move(task)](std::stop_token stop) {
                     utils::NameThisThread("socket.io event");
                     task(stop);
                     MarkFinished(id);
                   }));
}

void TaskRunner::StopAll() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto& [id, thread] : running_) thread.request_stop();
}

void TaskRunner::MarkFinished(uint64_t id) {
  std::lock_guard lock(mutex_);
  finished_.push_back(id);
}

std::vector<std::jthread> TaskRunner::TakeFinished() {
  std::lock_guard lock(mutex_);
  std::vector<std::jthread> threads;
  for (uint64_t id : finished_) {
    auto node = running_.extract(id);
    if (!node.empty()) threads.push_back(std::move(node.mapped()));
  }
  finished_.clear();
  return threads;
}

}  // namespace orvex::socketio
