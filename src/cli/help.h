#pragma once

#include <ostream>
#include <string>

#include "cli/app.h"

namespace orvex::cli {

/// The application's help screen: name, usage, version, commands and global options.
void PrintAppHelp(const App& app, std::span<const Command> commands,
                  std::span<const Option> global_options, std::ostream& out);

/// The help of one command. `file_name` is the program file as it was started. The option every
/// command understands ("help") is not listed: only `command.options` are.
void PrintCommandHelp(const std::string& file_name, const Command& command, std::ostream& out);

}  // namespace orvex::cli
