// The real program in an empty directory: "orvex config" then "orvex run" serves the page at
// http://127.0.0.1:8081/, and a second "run" cannot listen and ends with status 1. These tests
// use the centre's compiled-in port, so CTest runs them under the "orvex_ports" lock.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace orvex::testing {
namespace {

constexpr char kBrowserLine[] =
    "You can open it with a browser (127.0.0.1:8081) to modify the configuration\n";

/// "orvex run" running in `directory` until the test ends; its standard error goes to a file.
class RunningOrvex {
 public:
  explicit RunningOrvex(const std::filesystem::path& directory)
      : err_path_(outputs_.path() / "err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    char* argv[] = {const_cast<char*>("orvex"), const_cast<char*>("run"), nullptr};
    posix_spawn(&pid_, ORVEX_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningOrvex() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  std::string Log() const { return ReadFile(err_path_); }

 private:
  TempDir outputs_;
  std::filesystem::path err_path_;
  pid_t pid_ = -1;
};

/// Asks for the page until the centre answers, for at most a generous while.
httplib::Result WaitForPage() {
  httplib::Client client("127.0.0.1", 8081);
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto reply = client.Get("/");
    if (reply || std::chrono::steady_clock::now() > cap) return reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(Startup, ConfigThenRunInAnEmptyDirectoryServesThePage) {
  TempDir dir;
  ASSERT_EQ(RunProgram(ORVEX_BINARY, {"orvex", "config"}, dir.path()).status, 0);
  RunningOrvex orvex(dir.path());

  auto page = WaitForPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, ::testing::HasSubstr("Orvex 配置中心"));
  EXPECT_THAT(orvex.Log(), ::testing::HasSubstr(kBrowserLine));

  ProgramResult second = RunProgram(ORVEX_BINARY, {"orvex", "run"}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "true\n");
  EXPECT_EQ(second.err, "ERROR:listen tcp 127.0.0.1:8081: Address already in use \n");
}

}  // namespace
}  // namespace orvex::testing
