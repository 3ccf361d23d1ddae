/*
 * Prints the help screens for the application and for a single command. Both are put together from
 * PrintSection, a heading with one line, and PrintRows, a table in two columns. Rows are collected
 * before printing because the column width depends on the longest label.
 */
#include "cli/help.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvex::cli {

namespace {

using Row = std::pair<std::string, std::string>;

// Prints label/text rows with the texts in one column, two spaces after the longest label.
void PrintRows(const std::vector<Row>& rows, std::string_view indent, std::ostream& out) {
  size_t width = 0;
  for (const auto& [label, text] : rows) width = std::max(width, label.size());
  for (const auto& [label, text] : rows) {
    // With the labels "help, h" (7) and "version, v" (10) the width is 10, so 5 spaces follow the
    // first and 2 the second. The width is at least as large as each label, so the unsigned
    // subtraction cannot wrap.
    out << indent << label << std::string(width + 2 - label.size(), ' ') << text << '\n';
  }
}

// Joins names without dashes, as commands are typed: "help, h". Options go through DashedNames
// instead.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void PrintSection(std::string_view heading, std::string_view line, std::ostream& out) {
  out << heading << ":\n   " << line << '\n';
}

}  // namespace

void PrintAppHelp(const App& app, std::span<const Command> commands,
                  std::span<const Option> global_options, std::ostream& out) {
  PrintSection("NAME", app.name + " - " + app.usage, out);
  out << '\n';
  PrintSection("USAGE", app.usage_text, out);
  out << '\n';
  PrintSection("VERSION", app.version, out);
  out << "\nCOMMANDS:\n";
  std::vector<Row> command_rows;
  for (const auto& command : commands)
    command_rows.emplace_back(JoinNames(command.names), command.usage);
  PrintRows(command_rows, "     ", out);
  out << "\nGLOBAL OPTIONS:\n";
  std::vector<Row> option_rows;
  for (const auto& option : global_options)
    option_rows.emplace_back(DashedNames(option), option.usage);
  PrintRows(option_rows, "   ", out);
}

void PrintCommandHelp(const std::string& file_name, const Command& command, std::ostream& out) {
  // Takes the main name, so the command must have at least one.
  const std::string full_name = file_name + " " + command.names.front();
  PrintSection("NAME", full_name + " - " + command.usage, out);
  out << '\n';
  PrintSection("USAGE",
               full_name + (command.options.empty() ? "" : " [command options]") + " " +
                   command.arguments_usage,
               out);
  // Without options the screen ends here, with no empty OPTIONS heading.
  if (command.options.empty()) return;
  out << "\nOPTIONS:\n";
  std::vector<Row> rows;
  for (const auto& option : command.options) {
    // Only options with a text value show a default. It stands in quotes, so an empty one is still
    // visible as "".
    if (option.takes_value) {
      rows.emplace_back(DashedNames(option) + " value",
                        option.usage + " (default: \"" + option.default_value + "\")");
    } else {
      rows.emplace_back(DashedNames(option), option.usage);
    }
  }
  PrintRows(rows, "   ", out);
}

}  // namespace orvex::cli
