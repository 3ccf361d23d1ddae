#include "rtgame/serial_worker.h"

#include <algorithm>
#include <exception>

#include "utils/log.h"
#include "utils/thread_name.h"

namespace orvex::rtgame {

SerialWorker::SerialWorker(std::string name, std::chrono::steady_clock::duration linger)
    : name_(std::move(name)), linger_(linger) {}

SerialWorker::~SerialWorker() { Stop(); }

// The jobs dropped are destroyed here and now, outside the lock: whoever waits on what a job
// holds (a promise) learns at once that it will never run.
void SerialWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_.request_stop();
  }
  // No thread starts once the stop was requested under the mutex, so thread_ stays as it is.
  if (thread_.joinable()) thread_.join();
  std::deque<Job> dropped;
  std::multimap<std::chrono::steady_clock::time_point, Delayed> dropped_delayed;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
    dropped_delayed.swap(delayed_);
  }
}

void SerialWorker::Post(Job job) {
  std::unique_lock lock(mutex_);
  if (stopping_.stop_requested()) return;
  jobs_.push_back(std::move(job));
  WakeOrStart(lock);
}

void SerialWorker::PostAfter(std::chrono::steady_clock::duration delay, Job job, Idle idle) {
  std::unique_lock lock(mutex_);
  if (stopping_.stop_requested()) return;
  delayed_.emplace(std::chrono::steady_clock::now() + delay, Delayed{std::move(job), idle});
  WakeOrStart(lock);
}

// The running thread is woken after the mutex is released, so that it does not wake only to
// wait for the mutex.
void SerialWorker::WakeOrStart(std::unique_lock<std::mutex>& lock) {
  if (running_) {
    lock.unlock();
    changed_.notify_all();
    return;
  }
  // A thread that ended cleared running_ as its last step under the mutex: it has left Run, and
  // the join waits at most for its return.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::jthread([this] { Run(); });
}

void SerialWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, stopping_.get_token(), [this] { return IsIdle(); });
}

bool SerialWorker::IsIdle() const {
  return jobs_.empty() && !busy_ && std::ranges::none_of(delayed_, [](const auto& entry) {
           return entry.second.idle == Idle::kWaitsForIt;
         });
}

bool SerialWorker::KeepsUp(std::chrono::steady_clock::duration limit) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (heartbeat_posted_) return now - *heartbeat_posted_ <= limit;
    heartbeat_posted_ = now;
  }
  Post([this] {
    std::lock_guard lock(mutex_);
    heartbeat_posted_.reset();
  });
  return true;
}

void SerialWorker::QueueDueJobs(std::chrono::steady_clock::time_point now) {
  while (!delayed_.empty() && delayed_.begin()->first <= now) {
    jobs_.push_back(std::move(delayed_.begin()->second.job));
    delayed_.erase(delayed_.begin());
  }
}

bool SerialWorker::WaitForWork(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) {
  const auto idle_until = std::chrono::steady_clock::now() + linger_;
  while (!stop.stop_requested()) {
    QueueDueJobs(std::chrono::steady_clock::now());
    if (!jobs_.empty()) return true;
    if (delayed_.empty()) {
      if (!changed_.wait_until(lock, stop, idle_until,
                               [this] { return !jobs_.empty() || !delayed_.empty(); })) {
        return false;
      }
      continue;
    }
    // Wakes for a new job, or for a delayed one due sooner than the wait would end.
    const auto due = delayed_.begin()->first;
    changed_.wait_until(lock, stop, due, [this, due] {
      return !jobs_.empty() || (!delayed_.empty() && delayed_.begin()->first < due);
    });
  }
  return false;
}

void SerialWorker::Run() {
  utils::NameThisThread(name_);
  const std::stop_token stop = stopping_.get_token();
  std::unique_lock lock(mutex_);
  while (WaitForWork(lock, stop)) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& fault) {
      utils::Logf("{}: a job failed: {}\n", name_, fault.what());
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
  running_ = false;
}

}  // namespace orvex::rtgame
