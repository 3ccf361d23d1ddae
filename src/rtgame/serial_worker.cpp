#include "rtgame/serial_worker.h"

#include <pthread.h>

#include <exception>

#include "utils/log.h"

namespace orvex::rtgame {

SerialWorker::SerialWorker(std::string name) : name_(std::move(name)), thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker() { Stop(); }

void SerialWorker::Stop() {
  stopping_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void SerialWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, stopping_.get_token(), [this] { return jobs_.empty() && !busy_; });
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

void SerialWorker::Run() {
  // The thread carries the worker's name (at most 15 bytes) in the process's thread list.
  (void)pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stopping_.get_token(), [this] { return !jobs_.empty(); })) {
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
}

}  // namespace orvex::rtgame
