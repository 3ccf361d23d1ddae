#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "gtp/connection.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace orvex::gtp::testing {

/// A fresh directory for one test's scripts and records, removed afterwards.
class EngineTest : public ::testing::Test {
 protected:
  /// Writes a fake engine script (see tests/fake_engine/fake_engine.cpp) and returns its path.
  std::string WriteScript(std::string_view text) {
    std::filesystem::path path = dir_.path() / ("script" + std::to_string(++scripts_));
    orvex::testing::WriteFile(path, std::string(text));
    return path.string();
  }

  /// The command line that starts the fake engine on `script`.
  std::string FakeCommandLine(std::string_view script) {
    return std::string(FAKE_ENGINE_PATH) + " " + WriteScript(script);
  }

  std::shared_ptr<GTPConnection> StartFake(std::string_view script) {
    auto conn = NewConnection(FAKE_ENGINE_PATH, {WriteScript(script)});
    EXPECT_TRUE(conn.ok()) << conn.error().text;
    return conn.ok() ? *conn : nullptr;
  }

  /// Where a script's "record" directive should write the command lines it reads.
  std::string RecordPath() const { return (dir_.path() / "commands").string(); }
  std::string Recorded() const { return orvex::testing::ReadFile(RecordPath()); }

  orvex::testing::TempDir dir_;
  int scripts_ = 0;
};

/// True when no process with `pid` is left: it is not our child any more (reaped, so no zombie)
/// and /proc holds no entry for it.
inline bool ProcessIsGone(pid_t pid) {
  int status = 0;
  bool not_our_child = ::waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
  return not_our_child && !std::filesystem::exists("/proc/" + std::to_string(pid));
}

using orvex::testing::Eventually;

}  // namespace orvex::gtp::testing
