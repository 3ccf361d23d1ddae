/*
 * Covers the configuration from the text of its file to the store that shares it. Tables of
 * accepted and rejected files go through ConfigStore::Reload, which must replace the current
 * configuration as a whole or leave it alone. Other tests check the exact text that EncodeConfig
 * and Save produce, how the file is replaced on disk, and that edits through ConfigStore::Update
 * reach both the file and the snapshots. The fixture gives each of its tests a working directory
 * of its own, because Save and a default store work on config.json in the current one.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "config/config_json.h"
#include "config/config_store.h"
#include "support/temp_dir.h"
#include "utils/file_text.h"

namespace orvex::config {
namespace {

using orvex::testing::PermissionBits;
using orvex::testing::ReadFile;
using orvex::testing::TempDir;
using orvex::testing::WriteFile;
using utils::CreateFileText;
using utils::Result;

// The exact text saved for a default Config. Settings that are written only when they differ from
// their defaults, such as `move_deadline_cap`, are missing here; tests for them cut off the last
// brace and append the expected keys.
constexpr char kDefaultFile[] =
    R"({"user":{"account":"","password":"","auto":0},"gtp":"","game":{"mode":1,"time_settings":2,)"
    R"("section":300,"black_list":[],"main_time":-1,"handicap":0,"byo_yomi_time":-1},"welcome":""})";

// Every test runs in an empty working directory of its own, with no current configuration.
class ConfigFileTest : public ::testing::Test {
 protected:
  // The store is built before this runs. That does no harm, because its relative path is resolved
  // when a file is opened, not when the store is made.
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before `dir_` is destroyed, so the process does not stay behind in a removed directory,
  // where the next test's current_path() would fail.
  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  // Loads a file holding distinct settings, so later tests can tell whether a load replaced the
  // current configuration.
  Config LoadKnownConfig() {
    // The engine line, the mode (1 by default) and the handicap (0 by default) all differ from a
    // default Config, so settings carried over from here into a later load can be told apart.
    WriteFile("config.json", R"({"gtp":"known engine","game":{"mode":2,"handicap":4}})");
    EXPECT_TRUE(store_.Reload().ok());
    return store_.Snapshot();
  }

  TempDir dir_;
  std::filesystem::path previous_directory_;
  ConfigStore store_;
};

// A configuration in which every file field differs from its default.
Config EveryFieldSet() {
  Config config;
  config.User.Account = "me";
  config.User.Password = "pw";
  config.User.Auto = true;
  config.GTPPath = "gnugo --mode gtp";
  // The names differ from the keys in the file: MatchKey is `time_settings`, AcceptSection is
  // `section`, AcceptBlack is `black_list` and Flag is `mode`, where 2 stands for kAccept.
  config.Game = {.Flag = MatchMode::kAccept,
                 .MatchKey = 5,
                 .AcceptSection = -1,
                 .AcceptBlack = std::vector<std::string>{"12", "x"},
                 .MainTime = 600,
                 .AcceptHandicap = 3,
                 .ByoYomiTime = 30};
  config.Welcome = "你好";
  config.MoveDeadlineCap = 60;
  config.OnEngineTimeout = EngineTimeoutAction::kCount;
  config.EngineStartDeadline = 120;
  config.DrainLimit = 5;
  return config;
}

// A file text and the edit that turns a default Config into what the file must give. A field the
// edit leaves alone is thereby expected at its default.
struct LoadCase {
  const char* name;
  const char* text;
  std::function<void(Config&)> expect;  // applied to the defaults
};

// The rules these rows hold: keys match in any letter case, unknown keys are skipped, and a null
// leaves a setting as it was, except for `black_list`, where null makes the list absent. When a
// key comes twice in different spellings, the later value wins. Limits appear with their last
// accepted value; the first refused one is in kRejectedFiles.
const LoadCase kAcceptedFiles[] = {
    {"empty object keeps defaults", "{}", [](Config&) {}},
    {"null keeps defaults", "null", [](Config&) {}},
    {"white space around the value", " \n\t{}\r\n ", [](Config&) {}},
    {"every field",
     R"({"user":{"account":"me","password":"pw","auto":1},"gtp":"gnugo --mode gtp",)"
     R"("game":{"mode":2,"time_settings":5,"section":-1,"black_list":["12","x"],"main_time":600,)"
     R"("handicap":3,"byo_yomi_time":30},"welcome":"你好","move_deadline_cap":60,)"
     R"("on_engine_timeout":"count","engine_start_deadline":120,"drain_limit":5})",
     [](Config& c) { c = EveryFieldSet(); }},
    {"engine settings in any letter case",
     R"({"Move_Deadline_Cap":86400,"ON_ENGINE_TIMEOUT":"count"})",
     [](Config& c) {
       // 86400 seconds is the longest cap allowed; 86401 is among the rejected files.
       c.MoveDeadlineCap = 86400;
       c.OnEngineTimeout = EngineTimeoutAction::kCount;
     }},
    {"shortest move deadline cap", R"({"move_deadline_cap":1})",
     [](Config& c) { c.MoveDeadlineCap = 1; }},
    {"engine start deadline of a day", R"({"Engine_Start_Deadline":86400})",
     [](Config& c) { c.EngineStartDeadline = 86400; }},
    {"engine start deadline at its default", R"({"engine_start_deadline":600})", [](Config&) {}},
    {"engine settings at their defaults",
     R"({"move_deadline_cap":300,"on_engine_timeout":"resign"})", [](Config&) {}},
    {"analysis settings",
     R"({"analysis_interval":50,"resign_below_win_rate":0.05,"resign_after_moves":4,)"
     R"("resign_not_before_move":60})",
     [](Config& c) {
       c.Analysis = {.Interval = 50,
                     .ResignBelowWinRate = 0.05,
                     .ResignAfterMoves = 4,
                     .ResignNotBeforeMove = 60,
                     .ChatInterval = 0};
     }},
    {"analysis settings at their limits",
     R"({"analysis_interval":6000,"resign_below_win_rate":1,"resign_after_moves":1})",
     [](Config& c) {
       // The largest interval, the largest win rate and the smallest number of moves accepted:
       // 6001, 1.5 and 0 are refused.
       c.Analysis.Interval = 6000;
       c.Analysis.ResignBelowWinRate = 1;
       c.Analysis.ResignAfterMoves = 1;
     }},
    {"analysis chat at its shortest interval", R"({"analysis_chat_interval":10})",
     [](Config& c) { c.Analysis.ChatInterval = 10; }},
    {"analysis chat at its longest interval", R"({"Analysis_Chat_Interval":3600})",
     [](Config& c) { c.Analysis.ChatInterval = 3600; }},
    {"analysis chat off", R"({"analysis_chat_interval":0,"engine_komi":false})", [](Config&) {}},
    {"drain limit of no wait", R"({"drain_limit":0})", [](Config& c) { c.DrainLimit = 0; }},
    {"drain limit of no limit", R"({"Drain_Limit":-1})", [](Config& c) { c.DrainLimit = -1; }},
    {"game with only mode keeps its other defaults", R"({"game":{"mode":2}})",
     [](Config& c) { c.Game.Flag = MatchMode::kAccept; }},
    {"section with a fraction", R"({"game":{"section":250.5}})",
     [](Config& c) { c.Game.AcceptSection = 250.5; }},
    {"section as integer", R"({"game":{"section":7}})",
     [](Config& c) { c.Game.AcceptSection = 7; }},
    {"section with exponent", R"({"game":{"section":1e3}})",
     [](Config& c) { c.Game.AcceptSection = 1000; }},
    {"keys in capitals", R"({"GAME":{"MODE":3},"User":{"Account":"a"},"GtP":"g"})",
     [](Config& c) {
       // Mode 3 is neither 1 (match) nor 2 (accept), so it reads as closed rather than as an
       // error. The keys are recognised in capitals on both levels.
       c.Game.Flag = MatchMode::kClosed;
       c.User.Account = "a";
       c.GTPPath = "g";
     }},
    {"kelvin sign and long s fold to k and s",
     "{\"game\":{\"blac\xE2\x84\xAA_li\xC5\xBFt\":[\"9\"]}}",
     [](Config& c) { c.Game.AcceptBlack = std::vector<std::string>{"9"}; }},
    {"unknown keys ignored",
     R"({"extra":[1,{"a":null}],"game":{"other":"x","mode":4},"user":{"z":1}})",
     [](Config& c) { c.Game.Flag = MatchMode::kClosed; }},
    {"token and user id are not read", R"({"user":{"token":"t","userId":5,"userid":6}})",
     [](Config&) {}},
    {"nulls keep defaults",
     R"({"gtp":null,"welcome":null,"user":{"account":null,"auto":null},)"
     R"("game":{"mode":null,"section":null,"main_time":null},)"
     R"("move_deadline_cap":null,"on_engine_timeout":null})",
     [](Config&) {}},
    {"null user and game read as defaults", R"({"user":null,"game":null})", [](Config&) {}},
    {"null black list is absent", R"({"game":{"black_list":null}})",
     [](Config& c) { c.Game.AcceptBlack.reset(); }},
    {"black list replaced entirely", R"({"game":{"black_list":["a"]}})",
     [](Config& c) { c.Game.AcceptBlack = std::vector<std::string>{"a"}; }},
    {"empty black list", R"({"game":{"black_list":[]}})", [](Config&) {}},
    {"later spelling of a key wins", R"({"gtp":"a","GTP":"b"})",
     [](Config& c) { c.GTPPath = "b"; }},
    {"earlier spelling loses to exact key written later", R"({"GTP":"b","gtp":"a"})",
     [](Config& c) { c.GTPPath = "a"; }},
    {"null after a value keeps the value", R"({"gtp":"a","GTP":null})",
     [](Config& c) { c.GTPPath = "a"; }},
    {"objects under two spellings merge", R"({"game":{"mode":2},"GAME":{"handicap":3}})",
     [](Config& c) {
       // The second object adds its handicap without resetting the mode from the first: merging
       // goes field by field, not object by object.
       c.Game.Flag = MatchMode::kAccept;
       c.Game.AcceptHandicap = 3;
     }},
    {"64-bit limits", R"({"game":{"mode":9223372036854775807,"handicap":-9223372036854775808}})",
     [](Config& c) {
       // Both numbers are the last that fit in 64 bits. The handicap must come through exactly,
       // while a mode of that size is a valid number without a meaning and reads as closed. One
       // step further in either direction is an error.
       c.Game.Flag = MatchMode::kClosed;
       c.Game.AcceptHandicap = INT64_MIN;
     }},
    {"negative zero integer", R"({"user":{"auto":-0}})", [](Config& c) { c.User.Auto = false; }},
    {"games folder", R"({"games_dir":"/var/lib/orvex/games"})",
     [](Config& c) { c.GamesDir = "/var/lib/orvex/games"; }},
    {"null games folder keeps the default", R"({"games_dir":null})", [](Config&) {}},
    {"read-only pages on every interface", R"({"watch_address":"0.0.0.0:9101"})",
     [](Config& c) { c.WatchAddress = "0.0.0.0:9101"; }},
    {"read-only pages on an IPv6 address", R"({"Watch_Address":"[::1]:65535"})",
     [](Config& c) { c.WatchAddress = "[::1]:65535"; }},
    {"empty address keeps the pages in the centre", R"({"watch_address":""})", [](Config&) {}},
    {"password file", R"({"password_file":"/run/secrets/bot1"})",
     [](Config& c) { c.PasswordFile = "/run/secrets/bot1"; }},
    {"engines by board size", R"({"engines_by_board_size":{"19":"leelaz -g","13":"katago gtp"}})",
     [](Config& c) {
       // The keys are text in the file and numbers in the configuration.
       c.EnginesBySize = {{13, "katago gtp"}, {19, "leelaz -g"}};
     }},
    {"an empty engine line leaves its size to the gtp engine",
     R"({"engines_by_board_size":{"19":"","9":"gnugo"}})",
     [](Config& c) {
       // Size 19 gets no entry at all, so looking up its engine falls back to the `gtp` line.
       c.EnginesBySize = {{9, "gnugo"}};
     }},
    {"null engines by board size", R"({"engines_by_board_size":null})", [](Config&) {}},
    {"escaped text", R"({"gtp":"a\u0026b \"q\" \\"})",
     [](Config& c) { c.GTPPath = "a&b \"q\" \\"; }},
};

// Each file is loaded over the known configuration and compared with an edited default one. A
// setting missing from the file must therefore return to its default and not keep the value loaded
// before.
TEST_F(ConfigFileTest, AcceptedFilesBecomeTheCurrentConfiguration) {
  for (const auto& c : kAcceptedFiles) {
    SCOPED_TRACE(c.name);
    // Loaded anew for each row, so every case starts from the same settings whatever the row
    // before it left.
    LoadKnownConfig();
    WriteFile("config.json", c.text);
    utils::Status loaded = store_.Reload();
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    Config expected;
    c.expect(expected);
    EXPECT_EQ(store_.Snapshot(), expected);
  }
}

// A file text that must be refused, with a piece of the message to look for, mostly the path of
// the field at fault.
struct RejectCase {
  const char* name;
  std::string text;
  const char* error_part;  // a part of the error text
};

// The rows go from text that is no single JSON value, over a wrong kind at the top, to fields of a
// wrong kind or out of range. Whole-number settings take plain integers only: 1.0 and 1e2 are
// refused although their values are whole. Field paths are reported in the file's usual lower-case
// spelling, also when the file wrote `Game` and `Mode`.
const RejectCase kRejectedFiles[] = {
    {"empty file", "", ""},
    {"only white space", "  \n", ""},
    {"byte-order mark", "\xEF\xBB\xBF{}", ""},
    {"text after the object", "{} x", ""},
    {"two objects", "{}{}", ""},
    {"syntax error", R"({"gtp": })", ""},
    {"list at the top", "[]", "(root)"},
    {"number at the top", "1", "(root)"},
    {"text at the top", "\"x\"", "(root)"},
    {"boolean at the top", "true", "(root)"},
    {"integer as text", R"({"game":{"mode":"1"}})", "game.mode"},
    {"integer with fraction", R"({"game":{"mode":1.5}})", "game.mode"},
    {"integer with zero fraction", R"({"game":{"mode":1.0}})", "game.mode"},
    {"integer with exponent", R"({"game":{"main_time":1e2}})", "game.main_time"},
    {"integer above 64 bits", R"({"game":{"handicap":9223372036854775808}})", "game.handicap"},
    {"integer below 64 bits", R"({"game":{"handicap":-9223372036854775809}})", "game.handicap"},
    {"integer as boolean", R"({"user":{"auto":true}})", "user.auto"},
    {"automatic login as text", R"({"user":{"auto":"1"}})", "user.auto"},
    {"mode above 64 bits", R"({"game":{"mode":9223372036854775808}})", "game.mode"},
    {"section as text", R"({"game":{"section":"300"}})", "game.section"},
    {"section out of double range", R"({"game":{"section":1e999}})", "1e999"},
    {"text as number", R"({"gtp":5})", "gtp"},
    {"text as list", R"({"welcome":[]})", "welcome"},
    {"account as object", R"({"user":{"account":{}}})", "user.account"},
    {"black list as text", R"({"game":{"black_list":"a"}})", "game.black_list"},
    {"black list with a number", R"({"game":{"black_list":["a",1]}})", "game.black_list"},
    {"black list with a null", R"({"game":{"black_list":[null]}})", "game.black_list"},
    {"drain limit as text", R"({"drain_limit":"30"})", "drain_limit"},
    {"drain limit with fraction", R"({"drain_limit":0.5})", "drain_limit"},
    {"user as text", R"({"user":"x"})", "user"},
    {"game as list", R"({"game":[]})", "game"},
    {"move deadline cap of zero", R"({"move_deadline_cap":0})", "move_deadline_cap"},
    {"negative move deadline cap", R"({"move_deadline_cap":-30})", "move_deadline_cap"},
    {"move deadline cap over a day", R"({"move_deadline_cap":86401})", "move_deadline_cap"},
    {"move deadline cap with fraction", R"({"move_deadline_cap":1.5})", "move_deadline_cap"},
    {"move deadline cap as text", R"({"move_deadline_cap":"60"})", "move_deadline_cap"},
    {"engine start deadline of zero", R"({"engine_start_deadline":0})", "engine_start_deadline"},
    {"engine start deadline over a day", R"({"engine_start_deadline":86401})",
     "engine_start_deadline"},
    {"engine start deadline as text", R"({"engine_start_deadline":"600"})",
     "engine_start_deadline"},
    {"negative analysis interval", R"({"analysis_interval":-1})", "analysis_interval"},
    {"analysis interval over a minute", R"({"analysis_interval":6001})", "analysis_interval"},
    {"analysis interval as text", R"({"analysis_interval":"50"})", "analysis_interval"},
    {"win rate above 1", R"({"resign_below_win_rate":1.5})", "resign_below_win_rate"},
    {"negative win rate", R"({"resign_below_win_rate":-0.1})", "resign_below_win_rate"},
    {"resign after no moves", R"({"resign_after_moves":0})", "resign_after_moves"},
    {"negative first move", R"({"resign_not_before_move":-1})", "resign_not_before_move"},
    {"analysis chat more often than every 10 s", R"({"analysis_chat_interval":9})",
     "analysis_chat_interval"},
    {"analysis chat less often than hourly", R"({"analysis_chat_interval":3601})",
     "analysis_chat_interval"},
    {"negative analysis chat interval", R"({"analysis_chat_interval":-10})",
     "analysis_chat_interval"},
    {"analysis chat interval with fraction", R"({"analysis_chat_interval":30.5})",
     "analysis_chat_interval"},
    {"analysis chat interval as text", R"({"analysis_chat_interval":"30"})",
     "analysis_chat_interval"},
    {"unknown timeout action", R"({"on_engine_timeout":"draw"})", "on_engine_timeout"},
    {"timeout action in capitals", R"({"on_engine_timeout":"Resign"})", "on_engine_timeout"},
    {"empty timeout action", R"({"on_engine_timeout":""})", "on_engine_timeout"},
    {"timeout action as number", R"({"on_engine_timeout":1})", "on_engine_timeout"},
    {"address without a port", R"({"watch_address":"0.0.0.0"})", "watch_address"},
    {"address with port zero", R"({"watch_address":"127.0.0.1:0"})", "watch_address"},
    {"address with a port too high", R"({"watch_address":"127.0.0.1:65536"})", "watch_address"},
    {"address without a host", R"({"watch_address":":9101"})", "watch_address"},
    {"IPv6 address without brackets", R"({"watch_address":"::1:9101"})", "watch_address"},
    {"address as number", R"({"watch_address":9101})", "watch_address"},
    {"password file as list", R"({"password_file":[]})", "password_file"},
    {"engines by board size as list", R"({"engines_by_board_size":["leelaz"]})",
     "engines_by_board_size"},
    {"board size that is no number", R"({"engines_by_board_size":{"big":"leelaz"}})",
     "engines_by_board_size"},
    {"board size too small", R"({"engines_by_board_size":{"1":"leelaz"}})",
     "engines_by_board_size"},
    {"board size too large", R"({"engines_by_board_size":{"26":"leelaz"}})",
     "engines_by_board_size"},
    {"board size with a leading zero", R"({"engines_by_board_size":{"019":"leelaz"}})",
     "engines_by_board_size"},
    {"board size with a sign", R"({"engines_by_board_size":{"+19":"leelaz"}})",
     "engines_by_board_size"},
    {"engine line as number", R"({"engines_by_board_size":{"19":7}})", "engines_by_board_size.19"},
    {"wrong type after valid fields", R"({"gtp":"ok","welcome":"hi","game":{"mode":"x"}})",
     "game.mode"},
    {"wrong type under a second spelling", R"({"game":{"mode":2},"Game":{"Mode":false}})",
     "game.mode"},
};

TEST_F(ConfigFileTest, RejectedFilesLeaveTheCurrentConfiguration) {
  // Loaded once for all rows; since no row may change the store, it stays valid to the end.
  const Config previous = LoadKnownConfig();
  for (const auto& c : kRejectedFiles) {
    SCOPED_TRACE(c.name);
    WriteFile("config.json", c.text);
    utils::Status loaded = store_.Reload();
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().text.find(c.error_part), std::string::npos) << loaded.error().text;
    // Matters most for the rows where good fields come before the bad one: with "gtp":"ok" ahead
    // of a wrong mode, the store must still hold "known engine". Applying fields as they are read
    // would fail here.
    EXPECT_EQ(store_.Snapshot(), previous);
  }
}

// Brackets are needed around an IPv6 host, since "::1:80" does not tell where the port begins, and
// are left out of the host read. A port is digits only, with no sign or trailing letter, and one
// too large for its range, such as 99999999999, gives no address instead of wrapping round.
TEST(ListenAddressTest, ReadsHostAndPort) {
  const std::pair<const char*, std::optional<ListenAddress>> cases[] = {
      {"127.0.0.1:8081", ListenAddress{"127.0.0.1", 8081}},
      {"0.0.0.0:1", ListenAddress{"0.0.0.0", 1}},
      {"bot-1.example:65535", ListenAddress{"bot-1.example", 65535}},
      {"[::]:9101", ListenAddress{"::", 9101}},
      {"[fe80::1%eth0]:80", ListenAddress{"fe80::1%eth0", 80}},
      {"localhost", std::nullopt},
      {"localhost:", std::nullopt},
      {":80", std::nullopt},
      {"[]:80", std::nullopt},
      {"[::1:80", std::nullopt},
      {"::1:80", std::nullopt},
      {"host:8o", std::nullopt},
      {"host:+80", std::nullopt},
      {"host:080x", std::nullopt},
      {"host:99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseListenAddress(text), expected);
  }
}

// The message gives the kind found in the file, the full path of the field and the type it takes;
// the text is fixed word for word.
TEST_F(ConfigFileTest, TypeErrorNamesTheFieldAndTheKinds) {
  WriteFile("config.json", R"({"game":{"mode":"1"}})");
  EXPECT_EQ(store_.Reload().error().text,
            "json: cannot unmarshal string into config field game.mode of type int64");
}

// The offending value is quoted the way the file writes it, text in quotes and numbers bare,
// followed by what the setting accepts.
TEST_F(ConfigFileTest, UnknownSettingValuesNameTheFieldAndWhatItTakes) {
  WriteFile("config.json", R"({"on_engine_timeout":"draw"})");
  EXPECT_EQ(store_.Reload().error().text,
            R"(json: invalid value "draw" for config field on_engine_timeout: )"
            R"(want "resign" or "count")");
  WriteFile("config.json", R"({"move_deadline_cap":0})");
  EXPECT_EQ(store_.Reload().error().text,
            "json: invalid value 0 for config field move_deadline_cap: want from 1 to 86400 "
            "seconds");
}

TEST_F(ConfigFileTest, UnreadableFileReportsTheSystemError) {
  utils::Status missing = store_.Reload();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "open ./config.json: No such file or directory");
  // A first load that fails leaves the store at the defaults it was made with.
  EXPECT_EQ(store_.Snapshot(), Config{});

  // On Linux a directory can be opened for reading and fails at the first read, so the message
  // says "read" where a missing file says "open".
  std::filesystem::create_directory("folder");
  EXPECT_EQ(ConfigStore("folder").Reload().error().text, "read folder: Is a directory");
}

// Two files with different engine lines show which one was read: a store made without a path takes
// the one in the working directory, a store made with a path takes its own.
TEST_F(ConfigFileTest, EmptyPathReadsTheWorkingDirectoryFile) {
  WriteFile("config.json", R"({"gtp":"here"})");
  std::filesystem::create_directory("elsewhere");
  WriteFile("elsewhere/config.json", R"({"gtp":"there"})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot().GTPPath, "here");
  ConfigStore elsewhere("elsewhere/config.json");
  ASSERT_TRUE(elsewhere.Reload().ok());
  EXPECT_EQ(elsewhere.Snapshot().GTPPath, "there");
}

// Ties both directions together: a default Config is written as kDefaultFile, and that file loads
// as a default Config.
TEST_F(ConfigFileTest, DefaultConfigurationIsTheDefaultFile) {
  ASSERT_TRUE(Save(Config{}).ok());
  EXPECT_EQ(ReadFile("config.json"), kDefaultFile);
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), Config{});
}

TEST_F(ConfigFileTest, EngineSettingsAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
  // Three settings, and what they add to the file in each of the two ways of writing it.
  struct EncodeCase {
    int64_t cap;
    EngineTimeoutAction action;
    int64_t start_deadline;
    const char* file_tail;    // what follows "welcome" in the file
    const char* always_tail;  // and with every optional key
  };
  // The first row has all defaults and adds nothing in the short form. A cap of 45 adds just its
  // own key, and the last row shows two changed settings in their fixed order. The long form lists
  // the optional keys whatever their values, so a new optional setting has to be added to every
  // row.
  const EncodeCase cases[] = {
      {300, EngineTimeoutAction::kResign, 600, "",
       R"(,"move_deadline_cap":300,"on_engine_timeout":"resign","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false)"},
      {45, EngineTimeoutAction::kResign, 600, R"(,"move_deadline_cap":45)",
       R"(,"move_deadline_cap":45,"on_engine_timeout":"resign","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false)"},
      {300, EngineTimeoutAction::kCount, 600, R"(,"on_engine_timeout":"count")",
       R"(,"move_deadline_cap":300,"on_engine_timeout":"count","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false)"},
      {300, EngineTimeoutAction::kResign, 90, R"(,"engine_start_deadline":90)",
       R"(,"move_deadline_cap":300,"on_engine_timeout":"resign","engine_start_deadline":90,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false)"},
      {45, EngineTimeoutAction::kCount, 600,
       R"(,"move_deadline_cap":45,"on_engine_timeout":"count")",
       R"(,"move_deadline_cap":45,"on_engine_timeout":"count","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false)"},
  };
  // sizeof counts the terminating null as well, so taking off 2 removes that and the closing
  // brace. The brace is put back after the extra keys.
  const std::string default_body(kDefaultFile, sizeof(kDefaultFile) - 2);  // without the last }
  for (const EncodeCase& row : cases) {
    SCOPED_TRACE(row.always_tail);
    Config config;
    config.MoveDeadlineCap = row.cap;
    config.OnEngineTimeout = row.action;
    config.EngineStartDeadline = row.start_deadline;
    EXPECT_EQ(EncodeConfig(config), default_body + row.file_tail + "}");
    // The same configuration written with kAlways, so a difference between the two texts comes
    // from the option alone.
    EXPECT_EQ(EncodeConfig(config, OptionalKeys::kAlways), default_body + row.always_tail + "}");
  }
}

// Loads back what it saved, with values chosen to be hard to write: quotes, backslashes, control
// characters, text outside ASCII and the limits of 64-bit numbers.
TEST_F(ConfigFileTest, SaveThenLoadGivesTheSameSettings) {
  Config config = EveryFieldSet();
  config.User.Account = "账号";
  config.User.Password = "p\"w\\";
  // The three bytes at the end are U+2028, a line separator. It is written as an escape, as are &,
  // < and >, while the Chinese account name stays as it is.
  config.GTPPath = "engine --a=1 && <x> \xE2\x80\xA8";
  config.Game.AcceptSection = 250.5;
  config.Game.AcceptBlack = std::vector<std::string>{"3", "b<"};
  // Numbers of this size have more digits than a double can hold, so they survive only if they are
  // written and read as integers throughout.
  config.Game.MainTime = INT64_MAX;
  config.Game.AcceptHandicap = INT64_MIN;
  config.Game.ByoYomiTime = 0;
  config.Welcome = "hello\nworld\t";
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"),
            R"({"user":{"account":"账号","password":"p\"w\\","auto":1},)"
            R"("gtp":"engine --a=1 \u0026\u0026 \u003cx\u003e \u2028",)"
            R"("game":{"mode":2,"time_settings":5,"section":250.5,"black_list":["3","b\u003c"],)"
            R"("main_time":9223372036854775807,"handicap":-9223372036854775808,"byo_yomi_time":0},)"
            R"("welcome":"hello\nworld\t","move_deadline_cap":60,"on_engine_timeout":"count",)"
            R"("engine_start_deadline":120,"drain_limit":5})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), config);
}

TEST_F(ConfigFileTest, GamesFolderIsWrittenOnlyWhenMoved) {
  Config config;
  config.GamesDir = "saved games";
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"),
            std::string(kDefaultFile, sizeof kDefaultFile - 2) + R"(,"games_dir":"saved games"})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), config);

  // Back at the default the key disappears again, and the file is byte for byte the default one.
  config.GamesDir = kDefaultGamesDir;
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"), kDefaultFile);
}

// An existing file is not an error: the call succeeds with false and leaves the content alone,
// while true means the file was created. The directory listing at the end shows that the refused
// second call left nothing else behind.
TEST_F(ConfigFileTest, CreateFileTextNeverReplacesAnExistingFile) {
  Result<bool> created = CreateFileText("record.txt", "first");
  ASSERT_TRUE(created.ok()) << created.error().text;
  EXPECT_TRUE(*created);
  created = CreateFileText("record.txt", "second");
  ASSERT_TRUE(created.ok()) << created.error().text;
  EXPECT_FALSE(*created);
  EXPECT_EQ(ReadFile("record.txt"), "first");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"record.txt"});
}

// Unlike an existing file, a missing folder is an error. The message names the path as it was
// given.
TEST_F(ConfigFileTest, CreateFileTextInAMissingFolderFailsWithoutLeftovers) {
  Result<bool> created = CreateFileText("absent/record.txt", "text");
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().text, "open absent/record.txt: No such file or directory");
  EXPECT_TRUE(dir_.Entries().empty());
}

// Keys that came later are written only when set, so a file without them stays as it was.
TEST_F(ConfigFileTest, AddressAndPasswordFileAreWrittenOnlyWhenSet) {
  // Two settings at once also fix their order in the file, the address before the password file.
  Config config;
  config.WatchAddress = "0.0.0.0:9101";
  config.PasswordFile = "/run/secrets/bot";
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"),
            std::string(kDefaultFile, sizeof kDefaultFile - 2) +
                R"(,"watch_address":"0.0.0.0:9101","password_file":"/run/secrets/bot"})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), config);
}

TEST_F(ConfigFileTest, EnginesByBoardSizeAreWrittenOnlyWhenSetInSizeOrder) {
  Config config;
  // Given with 19 first, yet 9 must come first in the file. The order is by number: sorted as
  // text, "19" would precede "9".
  config.EnginesBySize = {{19, "/usr/games/leelaz --gtp"}, {9, "gnugo --mode gtp"}};
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(
      ReadFile("config.json"),
      std::string(kDefaultFile, sizeof kDefaultFile - 2) +
          R"(,"engines_by_board_size":{"9":"gnugo --mode gtp","19":"/usr/games/leelaz --gtp"}})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), config);
}

TEST_F(ConfigFileTest, AnalysisChatIntervalIsWrittenOnlyWhenSet) {
  Config config;
  config.Analysis.ChatInterval = 60;
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"), std::string(kDefaultFile, sizeof kDefaultFile - 2) +
                                         R"(,"analysis_chat_interval":60})");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot(), config);

  // Switching the chat off again must remove the key rather than write a 0.
  config.Analysis.ChatInterval = 0;
  ASSERT_TRUE(Save(config).ok());
  EXPECT_EQ(ReadFile("config.json"), kDefaultFile);
}

TEST(EngineCommandTest, ASizeWithAnEngineOfItsOwnGetsItAndEveryOtherSizeTheGtpEngine) {
  Config config;
  config.GTPPath = "gnugo --mode gtp";
  config.EnginesBySize = {{19, "leelaz --gtp"}};
  EXPECT_EQ(EngineCommandFor(config, 19), "leelaz --gtp");
  EXPECT_EQ(EngineCommandFor(config, 9), "gnugo --mode gtp");
  // 0 is no board size with an entry, so it takes the `gtp` engine like 9 does.
  EXPECT_EQ(EngineCommandFor(config, 0), "gnugo --mode gtp");
}

// The drain limit came later: at its default the file stays as it was before.
TEST_F(ConfigFileTest, DrainLimitIsWrittenOnlyWhenNotTheDefault) {
  // Only 30, the default, is left out. 0 (no wait) and -1 (no limit) are values of their own and
  // have to be written, or a reload would turn them back into 30.
  const std::pair<int64_t, const char*> cases[] = {
      {30, R"("welcome":""})"},
      {0, R"("welcome":"","drain_limit":0})"},
      {-1, R"("welcome":"","drain_limit":-1})"},
      {31, R"("welcome":"","drain_limit":31})"},
  };
  for (const auto& [minutes, ending] : cases) {
    Config config;
    config.DrainLimit = minutes;
    ASSERT_TRUE(Save(config).ok());
    // Checking just the end of the file is enough, because the key would follow `welcome`, the
    // last one written by default.
    EXPECT_TRUE(ReadFile("config.json").ends_with(ending)) << ReadFile("config.json");
    ASSERT_TRUE(store_.Reload().ok());
    EXPECT_EQ(store_.Snapshot().DrainLimit, minutes);
  }
}

// An absent list and an empty one are different settings: the first is written as null, the second
// as []. The value has to survive the reload as absent, not come back as an empty list.
TEST_F(ConfigFileTest, SaveWritesAnAbsentListAsNull) {
  Config config;
  config.Game.AcceptBlack.reset();
  ASSERT_TRUE(Save(config).ok());
  const std::string text = ReadFile("config.json");
  EXPECT_NE(text.find(R"("black_list":null)"), std::string::npos) << text;
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_FALSE(store_.Snapshot().Game.AcceptBlack.has_value());
}

TEST_F(ConfigFileTest, SectionIsWrittenInItsShortestExactForm) {
  // Plain decimals are used from 0.000001 up to below 1e21, and an exponent outside that range. So
  // 1e20 is written with all its zeros, 1e21 becomes 1e+21 and 1e-7 keeps its one-digit exponent.
  const std::pair<double, const char*> cases[] = {
      {300, "300"},
      {-1, "-1"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
  };
  for (const auto& [section, text] : cases) {
    Config config;
    config.Game.AcceptSection = section;
    ASSERT_TRUE(Save(config).ok());
    // The comma marks the end of the number; without it, 300 would also be found in 3000.
    EXPECT_NE(ReadFile("config.json").find(std::string(R"("section":)") + text + ","),
              std::string::npos)
        << text;
    ASSERT_TRUE(store_.Reload().ok());
    // Compared for exact equality: the shortest form must still read back as the very same double,
    // for 0.1 as well.
    EXPECT_EQ(store_.Snapshot().Game.AcceptSection, section);
  }
}

// Every whole number is read for "auto" and "mode"; a number that stands for nothing of its own
// reads as off and as neither mode, and each setting is written as the number of its meaning.
TEST_F(ConfigFileTest, AutoAndModeNumbersReadAsWhatTheyMeanAndAreWrittenAsItsNumber) {
  // `value` goes into both settings of one file; the other members are what each must read as and
  // be written as.
  struct NumberCase {
    const char* value;
    bool auto_login;
    MatchMode mode;
    const char* written_auto;
    const char* written_mode;
  };
  // Only 1 turns automatic login on, so 2 means off for `auto` but accept for `mode`. A number
  // without a meaning is not kept: 3 reads as closed and is written back as 0. null leaves the
  // defaults, off and match, which gives 0 and 1.
  const NumberCase cases[] = {
      {"1", true, MatchMode::kMatch, "1", "1"},
      {"2", false, MatchMode::kAccept, "0", "2"},
      {"0", false, MatchMode::kClosed, "0", "0"},
      {"-0", false, MatchMode::kClosed, "0", "0"},
      {"3", false, MatchMode::kClosed, "0", "0"},
      {"-1", false, MatchMode::kClosed, "0", "0"},
      {"9223372036854775807", false, MatchMode::kClosed, "0", "0"},
      {"-9223372036854775808", false, MatchMode::kClosed, "0", "0"},
      {"null", false, MatchMode::kMatch, "0", "1"},
  };
  for (const NumberCase& row : cases) {
    SCOPED_TRACE(row.value);
    const std::string value = row.value;
    const utils::Result<Config> read =
        DecodeConfig(R"({"user":{"auto":)" + value + R"(},"game":{"mode":)" + value + "}}");
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read->User.Auto, row.auto_login);
    EXPECT_EQ(read->Game.Flag, row.mode);
    const std::string written = EncodeConfig(*read);
    // The closing brace belongs to the search because `auto` is the last key of `user`; it keeps
    // "1" from matching a longer number. Below, the opening brace and the comma do the same for
    // `mode`, the first key of `game`.
    EXPECT_NE(written.find(std::string(R"("auto":)") + row.written_auto + "}"), std::string::npos)
        << written;
    EXPECT_NE(written.find(std::string(R"({"mode":)") + row.written_mode + ","), std::string::npos)
        << written;
    const utils::Result<Config> reread = DecodeConfig(written);
    ASSERT_TRUE(reread.ok());
    // After one pass the text must be stable, so that loading and saving again does not change the
    // file any further.
    EXPECT_EQ(EncodeConfig(*reread), written);
  }
}

TEST_F(ConfigFileTest, NegativeZeroSectionIsReadAsZeroAndSavedTheSameTwice) {
  const utils::Result<Config> read = DecodeConfig(R"({"game":{"section":-0e3}})");
  ASSERT_TRUE(read.ok());
  // -0.0 and 0.0 compare equal, so only the sign bit shows that the minus was dropped; a kept one
  // could turn up as "-0" in the file.
  EXPECT_FALSE(std::signbit(read->Game.AcceptSection));
  const std::string saved = EncodeConfig(*read);
  EXPECT_NE(saved.find(R"("section":0,)"), std::string::npos) << saved;
  const utils::Result<Config> reread = DecodeConfig(saved);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(EncodeConfig(*reread), saved);
}

TEST_F(ConfigFileTest, NewFileIsPrivateWhateverTheUmask) {
  // With the mask cleared, nothing is taken away from the mode the file is created with, so 0600
  // must come from Save itself. The old mask is put back before the first assertion, since a
  // failing ASSERT returns and would leave the whole process with an empty mask.
  mode_t previous_mask = ::umask(0);
  utils::Status saved = Save(Config{});
  ::umask(previous_mask);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(PermissionBits("config.json"), 0600u);
}

TEST_F(ConfigFileTest, ExistingFileKeepsItsPermissions) {
  // A read-only file can be replaced too, because renaming needs write permission on the directory
  // and not on the file. 0400 comes last: WriteFile could not open such a file in a following
  // round unless run as root.
  for (unsigned mode : {0644u, 0640u, 0400u}) {
    WriteFile("config.json", "{}");
    ::chmod("config.json", mode);
    ASSERT_TRUE(Save(Config{}).ok());
    EXPECT_EQ(PermissionBits("config.json"), mode);
    EXPECT_EQ(ReadFile("config.json"), kDefaultFile);
  }
}

TEST_F(ConfigFileTest, SaveReplacesTheFileInsteadOfRewritingIt) {
  WriteFile("config.json", R"({"gtp":"old"})");
  // The second name holds on to the old file's data. Rewriting in place would change what both
  // names show; putting a new file under config.json leaves the other name with the old text.
  std::filesystem::create_hard_link("config.json", "old-link.json");
  ASSERT_TRUE(Save(Config{}).ok());
  EXPECT_EQ(ReadFile("config.json"), kDefaultFile);
  // The old file itself was never touched: a reader holding it sees it whole.
  EXPECT_EQ(ReadFile("old-link.json"), R"({"gtp":"old"})");
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"config.json", "old-link.json"}));
}

// Replacing config.json directly would put a plain file where the link was and leave the real
// settings old. The link has to be followed first and its target replaced, with the target's
// permissions kept.
TEST_F(ConfigFileTest, SaveThroughSymbolicLinkKeepsTheLink) {
  std::filesystem::create_directory("real");
  WriteFile("real/settings.json", "{}");
  ::chmod("real/settings.json", 0644);
  std::filesystem::create_symlink("real/settings.json", "config.json");
  ASSERT_TRUE(Save(Config{}).ok());
  EXPECT_TRUE(std::filesystem::is_symlink("config.json"));
  EXPECT_EQ(ReadFile("real/settings.json"), kDefaultFile);
  EXPECT_EQ(PermissionBits("real/settings.json"), 0644u);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"config.json", "real"}));
}

TEST_F(ConfigFileTest, FailedSaveReportsTheErrorAndLeavesNoTemporaryFile) {
  // A directory in the file's place makes the final rename fail after the new text has already
  // been written to a temporary file, which is the moment when something could be left behind.
  std::filesystem::create_directory("config.json");
  utils::Status saved = Save(Config{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text, "rename ./config.json: Is a directory");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"config.json"});
}

// The edit returns a Status to say whether its change is to be kept. Reading the snapshot first
// and then reloading shows that memory and file both have it.
TEST_F(ConfigFileTest, UpdateWritesTheFileAndMakesTheEditCurrent) {
  ASSERT_TRUE(store_
                  .Update([](Config& config) {
                    config.GTPPath = "edited";
                    return utils::Status{};
                  })
                  .ok());
  EXPECT_EQ(store_.Snapshot().GTPPath, "edited");
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot().GTPPath, "edited");
}

TEST_F(ConfigFileTest, AFailedEditOrWriteChangesNothing) {
  const Config before = LoadKnownConfig();
  // The edit changes the configuration and then refuses. Its error is passed on, and the half-made
  // change must not be seen, so the edit cannot be working on the current configuration itself.
  utils::Status refused = store_.Update([](Config& config) {
    config.GTPPath = "half done";
    return utils::Status{utils::Error{"refused"}};
  });
  EXPECT_EQ(refused.error().text, "refused");
  EXPECT_EQ(store_.Snapshot(), before);

  // With a directory in place of the file, the edit succeeds but the write cannot. The store must
  // then keep the old settings, so that memory does not run ahead of the file.
  std::filesystem::remove("config.json");
  std::filesystem::create_directory("config.json");
  EXPECT_FALSE(store_
                   .Update([](Config& config) {
                     config.GTPPath = "unsaved";
                     return utils::Status{};
                   })
                   .ok());
  EXPECT_EQ(store_.Snapshot(), before);
}

// Each edit builds on the list it is given, so reading, editing and writing must be one step for
// the store. If two updates started from the same list, the later one would drop the other's name
// and the total would fall below 100.
TEST_F(ConfigFileTest, ConcurrentUpdatesNeverLoseOneAnother) {
  constexpr int kEditsEach = 50;
  auto add_names = [this](const std::string& prefix) {
    for (int i = 0; i < kEditsEach; ++i) {
      ASSERT_TRUE(store_
                      .Update([&](Config& config) {
                        // The default list is empty but present, so it can be used without a
                        // check.
                        config.Game.AcceptBlack->push_back(prefix + std::to_string(i));
                        return utils::Status{};
                      })
                      .ok());
    }
  };
  {
    // Both threads are joined at the end of this scope, so the counts below are taken after the
    // last edit.
    std::jthread first(add_names, "a");
    std::jthread second(add_names, "b");
  }
  EXPECT_EQ(store_.Snapshot().Game.AcceptBlack->size(), 2u * kEditsEach);
  // Checks the file as well: had an older configuration been written after a newer one, memory
  // would hold 100 names and the file fewer.
  ASSERT_TRUE(store_.Reload().ok());
  EXPECT_EQ(store_.Snapshot().Game.AcceptBlack->size(), 2u * kEditsEach);
}

}  // namespace
}  // namespace orvex::config
