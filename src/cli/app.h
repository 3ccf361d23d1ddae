#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"

namespace orvex::cli {

/// What a command's action receives: its option values, the words left over, and where to print.
struct Invocation {
  std::map<std::string, std::string> values;
  std::vector<std::string> arguments;
  std::ostream& out;
  std::ostream& err;

  /// The value of the option whose first name is `name`.
  const std::string& Value(const std::string& name) const { return values.at(name); }
};

struct Command {
  /// The command's names, the main one first; any of them selects it.
  std::vector<std::string> names{};
  std::string usage{};
  std::vector<Option> options{};
  /// Runs the command; returns the process's exit status.
  std::function<int(const Invocation&)> action{};
  /// What the command's help shows after the options placeholder.
  std::string arguments_usage = "[arguments...]";
};

/// The application record: its texts and its commands, in the order the help screen lists them.
/// Every application also gets the "help" command and the global options "help" and "version".
struct App {
  std::string name{};
  std::string usage{};
  std::string usage_text{};
  std::string version{};
  std::vector<Command> commands{};
};

/// Runs the command line `argv` (program path first) against `app`: global options, then one
/// command. Help, version and usage screens go to `out`, an unknown help topic to `err` (status
/// 3). Returns the exit status: 0 after screens, otherwise the action's.
int Run(const App& app, std::span<const std::string> argv, std::ostream& out, std::ostream& err);

}  // namespace orvex::cli
