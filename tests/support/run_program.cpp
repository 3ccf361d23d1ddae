/*
 * Starts a program with its output redirected to files and, in RunProgram, waits for it and
 * collects the result. StartProgram does the fork and exec and leaves the reaping to its caller;
 * RunProgram is the blocking use of it.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/temp_dir.h"

namespace orvex::testing {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& argv,
                   const std::filesystem::path& directory, const std::filesystem::path& out,
                   const std::filesystem::path& err) {
  // Built before the fork, so the child need not allocate memory. The pointers refer to the
  // strings in `argv`, which outlive the exec.
  std::vector<char*> args;
  for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in_fd = ::open("/dev/null", O_RDONLY);
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before the change of directory, so relative output paths count from the
    // caller's directory. _exit skips the exit handlers and stream buffers copied from the parent;
    // 126 means the setup failed, 127 that the exec did.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    ::execvp(program.c_str(), args.data());
    ::_exit(127);
  }
  return child;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::filesystem::path& directory) {
  // The outputs go to files outside `directory`, so the program sees that directory untouched.
  TempDir outputs;
  const auto out_path = outputs.path() / "out";
  const auto err_path = outputs.path() / "err";
  pid_t child = StartProgram(program, argv, directory, out_path, err_path);
  int wait_status = 0;
  // Repeated only when a signal interrupted the wait.
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  ProgramResult result;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  // A program ended by a signal has no exit status, so the result keeps its -1.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

}  // namespace orvex::testing
