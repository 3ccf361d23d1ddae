#pragma once

#include <sys/types.h>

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

/// Starts `program` (looked up on PATH when it names no directory) with `argv` (argv[0] passed
/// as given) in `directory`, with empty standard input and its standard output and error written
/// to the files `out` and `err`. Returns the child's process id; the caller reaps it.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& argv,
                   const std::filesystem::path& directory, const std::filesystem::path& out,
                   const std::filesystem::path& err);

/// Runs `argv` (program path first; argv[0] is passed as given) in `directory` with empty
/// standard input, waits for it to end and collects its standard output and error.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::filesystem::path& directory);

}  // namespace orvex::testing
