/*
 * Runs one command line against an App. Run builds a Session for the call, which reads the global
 * options, takes the next word as the command, reads that command's own options and calls its
 * action. The help command is added to the session's own copy of the list, so it is found and
 * listed like the others. Wrong options print a help screen and return 0, while an unknown command
 * word ends as an unknown help topic with status 3.
 */
#include "cli/app.h"

#include <algorithm>

#include "cli/help.h"

namespace orvex::cli {

namespace {

// These are the first names of their options, and ParseOptions files values under the first name,
// so the lookups in Run and RunCommand depend on them.
constexpr char kHelp[] = "help";
constexpr char kVersion[] = "version";

// Has to stand before kGlobalOptions, which copies it during initialization.
const Option kHelpOption{.names = {kHelp, "h"}, .usage = "show help"};
const Option kGlobalOptions[] = {kHelpOption,
                                 {.names = {kVersion, "v"}, .usage = "print the version"}};

// One run of the command line: the application, its full command list and where to print.
class Session {
 public:
  Session(const App& app, std::string file_name, std::ostream& out, std::ostream& err)
      : app_(app), file_name_(std::move(file_name)), out_(out), err_(err), commands_(app.commands) {
    // Added last, so it ends the list on the help screen, and a command of the application with
    // the same name would be found first.
    commands_.push_back(Command{
        .names = {kHelp, "h"},
        .usage = "Shows a list of commands or help for one command",
        .action =
            [this](const Invocation& invocation) { return ShowHelpTopic(invocation.arguments); },
        .arguments_usage = "[command]",
    });
  }
  // The help command's action refers back to this session.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int Run(std::span<const std::string> words) {
    // Reading stops at the command word and leaves the command's options for RunCommand: in "play
    // -h" the "-h" asks for the help of play, not of the application.
    utils::Result<ParsedOptions> parsed = ParseOptions(kGlobalOptions, words, Placement::kLeading);
    if (!parsed.ok()) {
      out_ << "Incorrect Usage. " << parsed.error().text << "\n\n";
      return ShowAppHelp();
    }
    if (parsed->values[kHelp] == "true") return ShowAppHelp();
    if (parsed->values[kVersion] == "true") {
      out_ << app_.name << " version " << app_.version << '\n';
      return 0;
    }
    const std::vector<std::string>& rest = parsed->rest;
    if (!rest.empty()) {
      if (const Command* command = FindCommand(rest.front())) {
        return RunCommand(*command, std::span(rest).subspan(1));
      }
    }
    // Reached without a command word, which shows the application's help, or with an unknown one,
    // which is reported as an error.
    return ShowHelpTopic(rest);
  }

 private:
  int ShowAppHelp() {
    PrintAppHelp(app_, commands_, kGlobalOptions, out_);
    return 0;
  }

  const Command* FindCommand(const std::string& word) const {
    for (const auto& command : commands_) {
      if (std::ranges::find(command.names, word) != command.names.end()) return &command;
    }
    return nullptr;
  }

  int RunCommand(const Command& command, std::span<const std::string> words) {
    std::vector<Option> options = command.options;
    // Added to a local copy, so command.options stays as it was and the command's help screen does
    // not list it.
    options.push_back(kHelpOption);
    utils::Result<ParsedOptions> parsed = ParseOptions(options, words, Placement::kAnywhere);
    if (!parsed.ok()) {
      out_ << "Incorrect Usage: " << parsed.error().text << "\n\n";
      PrintCommandHelp(file_name_, command, out_);
      return 0;
    }
    // Tested before the action, so asking for help never runs the command. A wrong option beside
    // it is still reported first.
    if (parsed->values[kHelp] == "true") {
      PrintCommandHelp(file_name_, command, out_);
      return 0;
    }
    return command.action(
        Invocation{std::move(parsed->values), std::move(parsed->rest), out_, err_});
  }

  // The help screen, or with a word the help of the command it names.
  int ShowHelpTopic(std::span<const std::string> words) {
    if (words.empty()) return ShowAppHelp();
    const Command* command = FindCommand(words.front());
    if (command == nullptr) {
      err_ << "No help topic for '" << words.front() << "'\n";
      return 3;
    }
    PrintCommandHelp(file_name_, *command, out_);
    return 0;
  }

  // Held by reference, so the App must outlive the session.
  const App& app_;
  const std::string file_name_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<Command> commands_;
};

std::string LastPathElement(std::span<const std::string> argv) {
  if (argv.empty()) return "";
  const std::string& path = argv.front();
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int Run(const App& app, std::span<const std::string> argv, std::ostream& out, std::ostream& err) {
  Session session(app, LastPathElement(argv), out, err);
  // An empty argv is passed on as it is, because subspan(1) of an empty span is undefined.
  return session.Run(argv.empty() ? argv : argv.subspan(1));
}

}  // namespace orvex::cli
