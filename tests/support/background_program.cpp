/*
 * Keeps a child program running beside a test and lets the test wait for its output or its end.
 * The constructor starts the child with its output going to files in a temporary directory; the
 * waiting methods poll those files or the child's state. `pid_` carries the life cycle: it is the
 * child's id until WaitForExit reaps it and -1 from then on, which tells the other methods to
 * leave it alone.
 */
#include "support/background_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

#include "support/run_program.h"

namespace orvex::testing {

namespace {

// Rereads the whole file every 20 ms, for up to 30 seconds. The text is looked for before the
// clock is checked, so output already there is found at once.
bool EventuallyHolds(const std::filesystem::path& file, const std::string& text) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

// Members are initialised in the order the class declares them: the directory first, then the
// paths inside it, then the child that writes there. Moving `pid_` ahead of the paths would start
// the child with unset file names.
BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& argv,
                                     const std::filesystem::path& directory)
    : out_path_(outputs_.path() / "out"),
      err_path_(outputs_.path() / "err"),
      pid_(StartProgram(program, argv, directory, out_path_, err_path_)) {}

BackgroundProgram::~BackgroundProgram() {
  // Already reaped. Going on would call kill with -1, which signals every process the user may
  // signal.
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  // A signal handled by the test process can interrupt the wait; only then is it repeated.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string BackgroundProgram::Out() const { return ReadFile(out_path_); }
std::string BackgroundProgram::Err() const { return ReadFile(err_path_); }

bool BackgroundProgram::WaitForOut(const std::string& text) const {
  return EventuallyHolds(out_path_, text);
}

bool BackgroundProgram::WaitForErr(const std::string& text) const {
  return EventuallyHolds(err_path_, text);
}

void BackgroundProgram::Signal(int signal) const {
  if (pid_ >= 0) ::kill(pid_, signal);
}

int BackgroundProgram::WaitForExit() {
  if (pid_ < 0) return -1;
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wait_status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid_, &wait_status, WNOHANG)) == 0) {
    // `pid_` keeps its value here, so the destructor still ends and reaps the child.
    if (std::chrono::steady_clock::now() > cap) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After reaping, the system may give the id to another process, so it must not be signalled or
  // waited for again.
  pid_ = -1;
  return reaped > 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

std::unique_ptr<BackgroundProgram> StartPlatformSimulator() {
  auto simulator = std::make_unique<BackgroundProgram>(
      "node", std::vector<std::string>{"node", ORVEX_PLATFORM_SIM_MAIN, "--open"},
      std::filesystem::current_path());
  // On failure the error output is read while the object still exists, since its files go away
  // with it.
  if (!simulator->WaitForOut("platform-sim ready")) {
    std::cerr << "the platform simulator did not start: " << simulator->Err() << "\n";
    return nullptr;
  }
  return simulator;
}

}  // namespace orvex::testing
