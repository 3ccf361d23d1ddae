#include "gtp/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "utils/thread_name.h"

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

  std::unique_ptr<ChildProcess> child(new ChildProcess());
  int rc = setup.Spawn(child->pid_, program, args);
  if (rc != 0) return utils::Error{fmt::format("exec \"{}\": {}", program, SystemMessage(rc))};
  child->StartReaper();

  ChildPipes pipes{std::move(input->write_end), std::move(output->read_end),
                   std::move(errors->read_end)};
  utils::SetNonBlocking(pipes.input.Get());
  utils::SetNonBlocking(pipes.output.Get());
  utils::SetNonBlocking(pipes.errors.Get());
  return Started{std::move(child), std::move(pipes)};
}

ChildProcess::~ChildProcess() = default;

void ChildProcess::StartReaper() {
  reaper_ = std::jthread([this](std::stop_token stop) { Reap(stop); });
}

// The only place that reaps. It first waits without reaping, then reaps under the mutex, so that
// Signal() never sends a signal to an id that has been reaped and perhaps reused.
void ChildProcess::Reap(std::stop_token stop) {
  utils::NameThisThread("engine reaper");
  std::stop_callback kill_on_stop(stop, [this] { Signal(SIGKILL); });
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    end_ = DecodeWaitStatus(status);
  }
  ended_cv_.notify_all();
  ended_.Raise();
}

bool ChildProcess::IsRunning() const {
  std::lock_guard lock(mutex_);
  return !end_.has_value();
}

std::optional<ProcessEnd> ChildProcess::ExitStatus() const {
  std::lock_guard lock(mutex_);
  return end_;
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return ended_cv_.wait_for(lock, timeout, [this] { return end_.has_value(); });
}

void ChildProcess::WaitForEnd() const {
  std::unique_lock lock(mutex_);
  ended_cv_.wait(lock, [this] { return end_.has_value(); });
}

void ChildProcess::Signal(int signal) {
  std::lock_guard lock(mutex_);
  if (!end_) ::kill(pid_, signal);
}

}  // namespace orvex::gtp
