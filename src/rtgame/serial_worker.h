#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvex::rtgame {

/// Runs the jobs posted to it one at a time, in the order they were posted (a delayed job once it
/// is due), on one thread of its own, named after the worker. A job that fails with an exception
/// is logged and the next one runs. Destroying the worker drops the jobs not yet started, waits
/// for the running one and joins the thread; a job that may wait for long must end its waits when
/// the play client shuts down (see Pauses).
///
/// The thread exists only while there is work: it starts with the first job and ends once the
/// worker has had neither a job to run nor a delayed one to wait for during its linger, so that a
/// worker used now and then (the errands of a game's end, the comments) costs no thread the rest
/// of the time. The next job starts a new thread.
class SerialWorker {
 public:
  using Job = std::function<void()>;
  /// How long an idle thread waits for another job before it ends, unless told otherwise.
  static constexpr std::chrono::seconds kLinger{2};
  /// Whether WaitIdle waits for a delayed job: a job that posts itself again and again must not
  /// keep it waiting for ever.
  enum class Idle { kWaitsForIt, kDoesNotWait };

  /// `name` names the thread (cut to 15 bytes) and appears in the log line of a failed job.
  explicit SerialWorker(std::string name, std::chrono::steady_clock::duration linger = kLinger);
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  /// Queues `job` behind every job posted before it. After Stop the job never runs.
  void Post(Job job);

  /// Queues `job` once `delay` has passed, behind the jobs posted before it is due; a wait that
  /// needs no thread of its own. After Stop the job never runs.
  void PostAfter(std::chrono::steady_clock::duration delay, Job job, Idle idle = Idle::kWaitsForIt);

  /// Drops the jobs not yet started, waits for the running one and joins the thread; for owners
  /// whose other workers post here, so that this one stops first.
  void Stop();

  /// Blocks until every job posted so far has run, delayed ones included unless posted with
  /// Idle::kDoesNotWait (or the worker is being destroyed).
  void WaitIdle();

  /// Whether the worker keeps up with its jobs: false once a heartbeat job has waited longer than
  /// `limit` to run. Posts the next heartbeat when the last one has run. Never blocks.
  bool KeepsUp(std::chrono::steady_clock::duration limit);

 private:
  void Run();
  // Wakes the thread for a job just queued, or starts one when none runs; called holding
  // `lock` on the mutex, which it may release.
  void WakeOrStart(std::unique_lock<std::mutex>& lock);
  // Waits for a job or a delayed one due sooner; false once the worker has stayed idle for
  // its linger or is stopping. Under the mutex.
  bool WaitForWork(std::unique_lock<std::mutex>& lock, const std::stop_token& stop);
  // Moves the delayed jobs that are due to the queue; under the mutex.
  void QueueDueJobs(std::chrono::steady_clock::time_point now);
  bool IsIdle() const;

  struct Delayed {
    Job job;
    Idle idle;
  };

  const std::string name_;
  const std::chrono::steady_clock::duration linger_;
  std::stop_source stopping_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Job> jobs_;
  // Delayed jobs by the time they are due; jobs due at the same time keep their order.
  std::multimap<std::chrono::steady_clock::time_point, Delayed> delayed_;
  bool busy_ = false;
  // Whether the thread is in Run: false before the first job and once an idle thread ended.
  bool running_ = false;
  // When the heartbeat still waiting to run was posted.
  std::optional<std::chrono::steady_clock::time_point> heartbeat_posted_;
  std::jthread thread_;
};

}  // namespace orvex::rtgame
