/*
 * Starts the engine as a child process with its standard input and output on two pipes, then
 * writes commands to one and reads answers from the other. A failed start leaves pid_ at -1, which
 * running() reports, and a later Send returns an Error.
 */
#include "gnugo_engine.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace orvex::testing {

namespace {

// A pipe may take only part of the text, so the written part is cut off and the rest tried again.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

// Ignoring SIGPIPE holds for the whole process; a write to an engine that has gone then fails with
// an error instead of ending the test program.
GnuGoEngine::GnuGoEngine() {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies lose that flag
  // and stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "/usr/games/gnugo";
  char mode[] = "--mode";
  char gtp[] = "gtp";
  char* argv[] = {program, mode, gtp, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_engine_ = in[1];
  from_engine_ = out[0];
}

GnuGoEngine::~GnuGoEngine() {
  if (pid_ > 0) WriteAll(to_engine_, "quit\n");
  // Closed before the wait, so that the engine meets the end of its input.
  if (to_engine_ >= 0) ::close(to_engine_);
  if (from_engine_ >= 0) ::close(from_engine_);
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

utils::Result<std::string> GnuGoEngine::Send(const std::string& command) {
  if (!WriteAll(to_engine_, command + "\n")) return utils::Error{"cannot write to gnugo"};
  size_t end;
  // A blank line ends a GTP answer. Bytes read past it stay in pending_ for the next call. "=
  // D4\n\n" gives end 4 and the text "D4".
  while ((end = pending_.find("\n\n")) == std::string::npos) {
    char buffer[4096];
    ssize_t got = ::read(from_engine_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return utils::Error{"gnugo closed its output"};
    pending_.append(buffer, static_cast<size_t>(got));
  }
  std::string answer = pending_.substr(0, end);
  pending_.erase(0, end + 2);
  std::string text = answer.size() > 2 ? answer.substr(2) : std::string();
  if (answer.empty() || answer[0] != '=') return utils::Error{text};
  return text;
}

}  // namespace orvex::testing
