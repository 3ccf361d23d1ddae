/*
 * Runs the orvex program as a child process and compares its standard output, standard error, exit
 * status and files with exact expected text. Every test works in a TempDir of its own, so no
 * config.json carries over from one run to the next. Help screens, usage errors and start-up
 * failures that write no file go through one table that a single test walks. Tests with a file to
 * prepare or inspect stand alone, and the expected texts at the top serve both kinds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace orvex {
namespace {

using testing::PermissionBits;
using testing::ProgramResult;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Compared byte for byte, so spacing and line feeds count. Being constexpr, these texts are ready
// before kScreens is built at start-up from them.
constexpr char kHelpScreen[] =
    "NAME:\n"
    "   Orvex - Orvex是Quorin围棋即时对弈连接器\n"
    "\n"
    "USAGE:\n"
    "   让您定制的AI可以快速的接入Quorin即时对弈，我们为您提供的Orvex\n"
    "\n"
    "VERSION:\n"
    "   1.6.0\n"
    "\n"
    "COMMANDS:\n"
    "     config   generating a configuration file\n"
    "     run      running orvex\n"
    "     help, h  Shows a list of commands or help for one command\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --help, -h     show help\n"
    "   --version, -v  print the version\n";

constexpr char kConfigHelp[] =
    "NAME:\n"
    "   orvex config - generating a configuration file\n"
    "\n"
    "USAGE:\n"
    "   orvex config [arguments...]\n";

// The default shown here is the value that a plain "run" prints in kScreens, so the two change
// together.
constexpr char kRunHelp[] =
    "NAME:\n"
    "   orvex run - running orvex\n"
    "\n"
    "USAGE:\n"
    "   orvex run [command options] [arguments...]\n"
    "\n"
    "OPTIONS:\n"
    "   --web value  是否开启WEB配置中心 (default: \"true\")\n";

constexpr char kHelpHelp[] =
    "NAME:\n"
    "   orvex help - Shows a list of commands or help for one command\n"
    "\n"
    "USAGE:\n"
    "   orvex help [command]\n";

// Two adjacent raw literals form one line of JSON with no line feed at the end. Key order matters
// too, since the tests compare text and not parsed values.
constexpr char kDefaultFile[] =
    R"({"user":{"account":"","password":"","auto":0},"gtp":"","game":{"mode":1,"time_settings":2,)"
    R"("section":300,"black_list":[],"main_time":-1,"handicap":0,"byo_yomi_time":-1},"welcome":""})";

// Passes the binary's own path as argv[0] and `words` after it, so cases list only what a user
// types after the program name. The directory given is where the tests place and look for
// config.json.
ProgramResult RunOrvex(const std::vector<std::string>& words, const TempDir& dir) {
  std::vector<std::string> argv{ORVEX_BINARY};
  argv.insert(argv.end(), words.begin(), words.end());
  return testing::RunProgram(ORVEX_BINARY, argv, dir.path());
}

// Puts a space before each word once the text is non-empty: {"run", "-h"} gives "run -h", and no
// words give an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// An option error before the command word: the message, then the help screen.
std::string GlobalUsageError(const std::string& message) {
  // A full stop follows "Usage" here, while a command's error has a colon. Both are expected on
  // standard output with status 0.
  return "Incorrect Usage. " + message + "\n\n" + kHelpScreen;
}

// An option error of a command: the message, then the command's help.
std::string CommandUsageError(const std::string& message, const std::string& command_help) {
  return "Incorrect Usage: " + message + "\n\n" + command_help;
}

// The rows of kScreens fill these fields by position: the words after the program name, then
// standard output, standard error and exit status.
struct ScreenCase {
  std::vector<std::string> words;
  std::string out;
  std::string err;
  int status;
};

// The space before the line feed is part of the expected output, as in the other "ERROR:" texts
// below.
constexpr char kNoConfig[] = "ERROR:open ./config.json: No such file or directory \n";

// Invocations that write no file: the working directory stays empty.
const ScreenCase kScreens[] = {
    {{}, kHelpScreen, "", 0},
    {{"help"}, kHelpScreen, "", 0},
    {{"h"}, kHelpScreen, "", 0},
    {{"-h"}, kHelpScreen, "", 0},
    {{"--help"}, kHelpScreen, "", 0},
    {{"-help"}, kHelpScreen, "", 0},
    {{"--h"}, kHelpScreen, "", 0},
    {{"-h", "config"}, kHelpScreen, "", 0},
    {{"-v"}, "Orvex version 1.6.0\n", "", 0},
    {{"--version"}, "Orvex version 1.6.0\n", "", 0},
    {{"-version", "run"}, "Orvex version 1.6.0\n", "", 0},
    {{"help", "config"}, kConfigHelp, "", 0},
    {{"h", "run"}, kRunHelp, "", 0},
    {{"help", "run", "more"}, kRunHelp, "", 0},
    {{"help", "h"}, kHelpHelp, "", 0},
    {{"config", "-h"}, kConfigHelp, "", 0},
    {{"config", "--help"}, kConfigHelp, "", 0},
    {{"run", "--help"}, kRunHelp, "", 0},
    {{"run", "-h", "--web=false"}, kRunHelp, "", 0},
    {{"run", "word", "-h"}, kRunHelp, "", 0},
    {{"start"}, "", "No help topic for 'start'\n", 3},
    {{"start", "run"}, "", "No help topic for 'start'\n", 3},
    {{"help", "start"}, "", "No help topic for 'start'\n", 3},
    {{"-x"}, GlobalUsageError("flag provided but not defined: -x"), "", 0},
    {{"--web", "false", "run"}, GlobalUsageError("flag provided but not defined: -web"), "", 0},
    {{"---v"}, GlobalUsageError("bad flag syntax: ---v"), "", 0},
    {{"-v=maybe"}, GlobalUsageError("invalid boolean value \"maybe\" for -v: parse error"), "", 0},
    {{"config", "--bogus"},
     CommandUsageError("flag provided but not defined: -bogus", kConfigHelp),
     "",
     0},
    {{"config", "-web=x"},
     CommandUsageError("flag provided but not defined: -web", kConfigHelp),
     "",
     0},
    {{"run", "-web"}, CommandUsageError("flag needs an argument: -web", kRunHelp), "", 0},
    {{"run", "x", "--web"}, CommandUsageError("flag needs an argument: -web", kRunHelp), "", 0},
    {{"run", "--nope=1"},
     CommandUsageError("flag provided but not defined: -nope", kRunHelp),
     "",
     0},
    {{"help", "-x"}, CommandUsageError("flag provided but not defined: -x", kHelpHelp), "", 0},
    // Without a configuration file, run ends at the first step of start-up, after printing the
    // web value.
    {{"run"}, "true\n", kNoConfig, 1},
    {{"run", "--web=false"}, "false\n", kNoConfig, 1},
    {{"run", "-web", "false"}, "false\n", kNoConfig, 1},
    {{"run", "--web", "TRUE"}, "TRUE\n", kNoConfig, 1},
    {{"run", "other", "words", "-web=1"}, "1\n", kNoConfig, 1},
    {{"run", "-web="}, "\n", kNoConfig, 1},
    {{"run", "--web", "a", "--web", "b"}, "b\n", kNoConfig, 1},
    {{"run", "--", "--web=false"}, "true\n", kNoConfig, 1},
    {{"run", "--web", "-h"}, "-h\n", kNoConfig, 1},
};

// A new directory for each row keeps "run" from finding a config.json and makes the emptiness
// check speak for that row alone. EXPECT lets the remaining rows run after a mismatch.
TEST(CommandLine, PrintsItsScreens) {
  for (const auto& c : kScreens) {
    // All rows fail at the same source lines, so the trace tells which invocation was at fault.
    SCOPED_TRACE("orvex " + Joined(c.words));
    TempDir dir;
    ProgramResult result = RunOrvex(c.words, dir);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(dir.Entries().empty());
  }
}

TEST(CommandLine, CommandHelpNamesTheProgramFileAsStarted) {
  TempDir dir;
  // Calls RunProgram directly because RunOrvex fixes argv[0]. The same binary runs, but the help
  // must show "connector", the last part of the made-up path.
  ProgramResult result =
      testing::RunProgram(ORVEX_BINARY, {"/some/where/connector", "help", "config"}, dir.path());
  EXPECT_EQ(result.out,
            "NAME:\n"
            "   connector config - generating a configuration file\n"
            "\n"
            "USAGE:\n"
            "   connector config [arguments...]\n");
}

TEST(CommandLine, ConfigWritesTheDefaultFileInAnEmptyDirectory) {
  TempDir dir;
  ProgramResult result = RunOrvex({"config"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "生成配置成功\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.json"});
  EXPECT_EQ(ReadFile(dir.path() / "config.json"), kDefaultFile);
  // A newly created file is readable and writable by its owner only; it has a password field.
  EXPECT_EQ(PermissionBits(dir.path() / "config.json"), 0600u);
}

TEST(CommandLine, ConfigReplacesAnExistingFileKeepingItsPermissions) {
  TempDir dir;
  // Both values differ from the defaults, so anything kept from the old file would break the
  // comparison with kDefaultFile.
  WriteFile(dir.path() / "config.json", R"({"gtp":"my engine","game":{"mode":2}})");
  ::chmod((dir.path() / "config.json").c_str(), 0644);
  ProgramResult result = RunOrvex({"config", "ignored", "words"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "生成配置成功\n");
  EXPECT_EQ(ReadFile(dir.path() / "config.json"), kDefaultFile);
  // 0644 differs from the 0600 of a new file, which shows that the mode was carried over.
  EXPECT_EQ(PermissionBits(dir.path() / "config.json"), 0644u);
}

TEST(CommandLine, ConfigThatCannotWriteEndsWithTheError) {
  TempDir dir;
  // A directory under the target name makes the final rename fail whatever rights the test user
  // has, as a file cannot replace a directory.
  std::filesystem::create_directory(dir.path() / "config.json");
  ProgramResult result = RunOrvex({"config"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR:rename ./config.json: Is a directory \n");
  // Only the directory made above may remain, so the failed run must leave no temporary file
  // behind here.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.json"});
}

TEST(CommandLine, RunEndsWhenTheConfigurationIsInvalid) {
  TempDir dir;
  // The JSON is well formed, but mode is a string where a number is expected, so the failure comes
  // from the type and the message must name the path game.mode.
  WriteFile(dir.path() / "config.json", R"({"game":{"mode":"1"}})");
  ProgramResult result = RunOrvex({"run"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR:json: cannot unmarshal string into config field game.mode of type int64 \n");
}

}  // namespace
}  // namespace orvex
