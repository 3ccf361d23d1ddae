#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvex::testing {

/// What a finished program left behind.
struct ProgramResult {
  std::string out;
  std::string err;
  /// The exit status, or -1 when the program did not exit normally.
  int status = -1;
};

/// Runs `argv` (program path first; argv[0] is passed as given) in `directory` with empty
/// standard input, waits for it to end and collects its standard output and error.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::filesystem::path& directory);

}  // namespace orvex::testing
