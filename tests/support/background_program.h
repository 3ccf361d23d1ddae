#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvex::testing {

/// A program running in the background while the test goes on: started in `directory` with
/// empty standard input and its standard output and error written to files; ended (SIGTERM) and
/// reaped when the object goes away, unless it was reaped before.
class BackgroundProgram {
 public:
  /// Starts `program` with `argv` as StartProgram does.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& argv,
                    const std::filesystem::path& directory);
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  ~BackgroundProgram();

  std::string Out() const;
  std::string Err() const;

  /// Waits until standard output (or error) holds `text`, for at most a generous while; false
  /// when it never did.
  bool WaitForOut(const std::string& text) const;
  bool WaitForErr(const std::string& text) const;

  /// Sends `signal` to the program, if it has not been reaped.
  void Signal(int signal) const;

  /// Waits until the program ends, for at most a generous while, and reaps it. Its exit status,
  /// or -1 when a signal ended it or it still runs.
  int WaitForExit();

 private:
  TempDir outputs_;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
  pid_t pid_ = -1;
};

/// The platform simulator (tools/platform-sim) on its default addresses, which are the program's
/// built-in endpoints, accepting any account; nullptr (with the reason on stderr) when it does
/// not come up. Tests that use it hold the CTest resource lock "orvex_ports".
std::unique_ptr<BackgroundProgram> StartPlatformSimulator();

}  // namespace orvex::testing
