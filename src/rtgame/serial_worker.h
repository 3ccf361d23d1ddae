#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvex::rtgame {

/// Runs the jobs posted to it one at a time, in the order they were posted, on one thread of its
/// own. A job that fails with an exception is logged and the next one runs. Destroying the worker
/// drops the jobs not yet started, waits for the running one and joins the thread; a job that may
/// wait for long must end its waits when the play client shuts down (see Pauses).
class SerialWorker {
 public:
  using Job = std::function<void()>;

  /// `name` appears in the log line of a failed job, and names the worker's thread.
  explicit SerialWorker(std::string name);
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  /// Queues `job` behind every job posted before it. After Stop the job never runs.
  void Post(Job job);

  /// Drops the jobs not yet started, waits for the running one and joins the thread; for owners
  /// whose other workers post here, so that this one stops first.
  void Stop();

  /// Blocks until every job posted so far has run (or the worker is being destroyed).
  void WaitIdle();

  /// Whether the worker keeps up with its jobs: false once a heartbeat job has waited longer than
  /// `limit` to run. Posts the next heartbeat when the last one has run. Never blocks.
  bool KeepsUp(std::chrono::steady_clock::duration limit);

 private:
  void Run();

  const std::string name_;
  std::stop_source stopping_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  // When the heartbeat still waiting to run was posted.
  std::optional<std::chrono::steady_clock::time_point> heartbeat_posted_;
  std::jthread thread_;
};

}  // namespace orvex::rtgame
