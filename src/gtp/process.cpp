#include "gtp/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace orvex::gtp {

namespace {

std::string SystemMessage(int error) { return std::system_category().message(error); }

// A write to an engine that has gone must fail with EPIPE instead of ending this program.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// A descriptor numbered 0, 1 or 2 (possible when this program runs with a standard stream
// closed) could be overwritten by another pipe's dup2 in the child, so pipes live above them.
bool MoveAboveStandardStreams(utils::UniqueFd& fd) {
  if (fd.Get() > STDERR_FILENO) return true;
  int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd = utils::UniqueFd(moved);
  return true;
}

struct Pipe {
  utils::UniqueFd read_end;
  utils::UniqueFd write_end;
};

utils::Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return utils::Error{"pipe: " + SystemMessage(errno)};
  Pipe pipe{utils::UniqueFd(fds[0]), utils::UniqueFd(fds[1])};
  if (!MoveAboveStandardStreams(pipe.read_end) || !MoveAboveStandardStreams(pipe.write_end)) {
    return utils::Error{"pipe: " + SystemMessage(errno)};
  }
  return pipe;
}

// posix_spawn's attributes and file actions, released whatever happens.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void ConnectStream(int pipe_end, int stream) {
    ::posix_spawn_file_actions_adddup2(&actions_, pipe_end, stream);
  }

  // Ignored signals stay ignored across exec, and this program ignores SIGPIPE; the engine gets
  // the default dispositions and an empty signal mask, as if started from a shell.
  void ResetSignals() {
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t empty;
    ::sigemptyset(&empty);
    ::posix_spawnattr_setsigmask(&attributes_, &empty);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  int Spawn(pid_t& pid, const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// A descriptor that becomes readable when the process ends. glibc's own wrapper is declared
// without C linkage in this release's header, so it cannot be linked from C++.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

ProcessEnd DecodeWaitStatus(int status) {
  if (WIFSIGNALED(status)) return ProcessEnd{-1, WTERMSIG(status)};
  return ProcessEnd{WEXITSTATUS(status), 0};
}

}  // namespace

utils::Result<ChildProcess::Started> ChildProcess::Spawn(const std::string& program,
                                                         const std::vector<std::string>& args) {
  IgnoreSigpipeOnce();
  auto input = MakePipe();
  if (!input) return input.error();
  auto output = MakePipe();
  if (!output) return output.error();
  auto errors = MakePipe();
  if (!errors) return errors.error();

  SpawnSetup setup;
  setup.ConnectStream(input->read_end.Get(), STDIN_FILENO);
  setup.ConnectStream(output->write_end.Get(), STDOUT_FILENO);
  setup.ConnectStream(errors->write_end.Get(), STDERR_FILENO);
  setup.ResetSignals();

  pid_t pid = -1;
  int rc = setup.Spawn(pid, program, args);
  if (rc != 0) return utils::Error{fmt::format("exec \"{}\": {}", program, SystemMessage(rc))};
  utils::UniqueFd pidfd(OpenPidfd(pid));
  if (!pidfd.Valid()) {
    const int error = errno;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return utils::Error{fmt::format("cannot watch \"{}\": {}", program, SystemMessage(error))};
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess(pid, std::move(pidfd)));

  ChildPipes pipes{std::move(input->write_end), std::move(output->read_end),
                   std::move(errors->read_end)};
  utils::SetNonBlocking(pipes.input.Get());
  utils::SetNonBlocking(pipes.output.Get());
  utils::SetNonBlocking(pipes.errors.Get());
  return Started{std::move(child), std::move(pipes)};
}

ChildProcess::ChildProcess(pid_t pid, utils::UniqueFd pidfd)
    : pid_(pid), ended_(utils::EventFlag::RaisedWhenReadable(std::move(pidfd))) {}

ChildProcess::~ChildProcess() {
  Signal(SIGKILL);
  WaitForEnd();
}

void ChildProcess::Reap(int options) const {
  if (end_) return;
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
  }
  // No such child (ECHILD) means somebody reaped it already: it has ended all the same.
  if (reaped == pid_ || reaped < 0) end_ = DecodeWaitStatus(status);
}

bool ChildProcess::IsRunning() const {
  std::lock_guard lock(mutex_);
  Reap(WNOHANG);
  return !end_.has_value();
}

std::optional<ProcessEnd> ChildProcess::ExitStatus() const {
  std::lock_guard lock(mutex_);
  Reap(WNOHANG);
  return end_;
}

// Waits on the pidfd outside the mutex, so that Signal is never held up by a wait.
bool ChildProcess::WaitForEnd(std::chrono::milliseconds timeout) const {
  const utils::WaitLimits limits{.cancel = {}, .deadline = utils::SteadyClock::now() + timeout};
  if (utils::WaitReady(ended_.Fd(), POLLIN, limits) == utils::WaitOutcome::kTimedOut) return false;
  return !IsRunning();
}

void ChildProcess::WaitForEnd() const {
  (void)utils::WaitReady(ended_.Fd(), POLLIN, {});
  std::lock_guard lock(mutex_);
  Reap(0);
}

void ChildProcess::Signal(int signal) {
  std::lock_guard lock(mutex_);
  if (!end_) ::kill(pid_, signal);
}

}  // namespace orvex::gtp
