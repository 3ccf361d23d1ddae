#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "utils/fd_io.h"
#include "utils/result.h"

namespace orvex::gtp {

/// How a child process ended.
struct ProcessEnd {
  int exit_code = -1;  ///< the status it passed to exit(), or -1 when a signal ended it
  int signal = 0;      ///< the signal that ended it, or 0
};

/// This program's ends of a child's three pipes: non-blocking and close-on-exec.
struct ChildPipes {
  utils::UniqueFd input;   ///< write end of the child's standard input
  utils::UniqueFd output;  ///< read end of the child's standard output
  utils::UniqueFd errors;  ///< read end of the child's standard error
};

/// One child process started by program name and argument list, without a shell, with its
/// standard input, output and error connected to pipes. Its working directory and environment
/// are this program's.
///
/// A thread of its own waits for the process and reaps it as soon as it ends, so it never stays
/// a zombie; `Ended()` is raised then. Destroying the object kills a process that still runs and
/// waits until it is reaped. Stopping the process politely is the owner's business (see
/// GTPConnection::Stop): this class only signals and waits.
class ChildProcess {
 public:
  struct Started {
    std::unique_ptr<ChildProcess> process;
    ChildPipes pipes;
  };

  /// Starts `program` (looked up on PATH when it names no directory) with `args`. The error is the
  /// system's reason when a pipe cannot be made or the program cannot be started.
  static utils::Result<Started> Spawn(const std::string& program,
                                      const std::vector<std::string>& args);

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  /// Raised once the process has ended and been reaped.
  const utils::EventFlag& Ended() const { return ended_; }

  bool IsRunning() const;
  /// How the process ended; empty while it runs.
  std::optional<ProcessEnd> ExitStatus() const;

  /// Waits until the process has ended or `timeout` has passed; true when it has ended.
  bool WaitForEnd(std::chrono::milliseconds timeout) const;
  /// Waits for as long as the process runs.
  void WaitForEnd() const;

  /// Sends `signal` unless the process has already been reaped (its id may then belong to
  /// another process).
  void Signal(int signal);

 private:
  ChildProcess() = default;
  void StartReaper();
  void Reap(std::stop_token stop);

  pid_t pid_ = -1;
  utils::EventFlag ended_;

  mutable std::mutex mutex_;  // guards end_ and the window between exit and reaping
  mutable std::condition_variable ended_cv_;
  std::optional<ProcessEnd> end_;

  std::jthread reaper_;  // last member: joined before the rest is destroyed
};

}  // namespace orvex::gtp
