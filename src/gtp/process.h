#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
/// The process is watched through its pidfd, which needs no thread: `Ended()` is raised by the
/// kernel as soon as the process ends, and the process is reaped by the first call that asks how
/// it is (IsRunning, ExitStatus, WaitForEnd), which its reader of standard error makes once the
/// process is gone. Destroying the object kills a process that still runs and reaps it.
/// Stopping the process politely is the owner's business (see GTPConnection::Stop): this class
/// only signals and waits.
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

  /// Raised once the process has ended, reaped or not.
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
  ChildProcess(pid_t pid, utils::UniqueFd pidfd);
  // Reaps the process, waiting for it unless `options` is WNOHANG; under mutex_. The only place
  // that reaps, so that Signal never sends a signal to an id that has been reaped and perhaps
  // reused.
  void Reap(int options) const;

  const pid_t pid_;
  const utils::EventFlag ended_;

  mutable std::mutex mutex_;  // guards end_ and the window between exit and reaping
  // Set by whichever call reaps the process first.
  mutable std::optional<ProcessEnd> end_;
};

}  // namespace orvex::gtp
