// "/load" and "/save" over loopback HTTP: what the page reads, what reaches ./config.json and the
// current configuration, which requests are refused and what the first save sets off.

#include <gmock/gmock.h>

#include <cstdlib>
#include <vector>

#include "centre_fixture.h"
#include "config/config_json.h"
#include "user/login.h"

namespace orvex::controller::testing {
namespace {

using ::testing::HasSubstr;

// The complete reply for StoredConfig(): the password is blanked, auto is written as 1 and the
// accept mode as 2. The settings after the welcome text are not set by the fixture, so their
// values here are the defaults.
constexpr char kStoredLoad[] =
    R"({"user":{"account":"kim","password":"","auto":1},"gtp":"/usr/games/gnugo --mode gtp",)"
    R"("game":{"mode":2,"time_settings":5,"section":250.5,"black_list":["77","301"],)"
    R"("main_time":600,"handicap":2,"byo_yomi_time":30},"welcome":"have a good game",)"
    R"("move_deadline_cap":300,"on_engine_timeout":"resign","engine_start_deadline":600,)"
    R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
    R"("engines_by_board_size":{},)"
    R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
    R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})";

class SaveTest : public CentreTest {
 protected:
  // The centre starts with default handler settings. Tests that need hooks or a login address
  // derive from CentreTest directly, because those must be set before the start. The stored
  // account and password mean that a save in this class is not a first save.
  SaveTest() { StartCentre(); }

  httplib::Result PostJson(const std::string& body) {
    return Client().Post("/save", body, "application/json");
  }
  // The query is appended as it stands, so it must bring its own question mark.
  httplib::Result PostForm(const std::string& body, const std::string& query = "") {
    return Client().Post("/save" + query, body, "application/x-www-form-urlencoded");
  }
};

TEST_F(SaveTest, LoadAnswersTheConfigurationWithoutItsPassword) {
  auto reply = Client().Get("/load");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(reply->body, kStoredLoad);
}

TEST_F(SaveTest, JsonWithoutGameKeepsTheGameSettingsAndTurnsAutoLoginOn) {
  config::Config stored = StoredConfig();
  // Auto login is off in the stored configuration and also in the posted body, so the 1 expected
  // below can come only from the save itself.
  stored.User.Auto = false;
  // The running centre shares config_store_ with the fixture, so this change reaches it without a
  // restart.
  SetCurrentConfig(stored);

  auto reply = PostJson(R"({"gtp":"/opt/engine --gtp","user":{"auto":0},"welcome":"hi <&>"})");

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(reply->body, R"({"code":"success"})");
  const std::string expected =
      R"({"user":{"account":"kim","password":"stored-secret","auto":1},"gtp":"/opt/engine --gtp",)"
      R"("game":{"mode":2,"time_settings":5,"section":250.5,"black_list":["77","301"],)"
      R"("main_time":600,"handicap":2,"byo_yomi_time":30},"welcome":"hi \u003c\u0026\u003e"})";
  // The file and the configuration in memory must hold the same text; a save that updated only one
  // of them would fail here.
  EXPECT_EQ(SavedFile(), expected);
  EXPECT_EQ(CurrentConfigText(), expected);
}

TEST_F(SaveTest, LoadAfterASaveAnswersTheSavedValues) {
  // A posted game object is merged member by member: mode, section and black_list change, while
  // time_settings, main_time, handicap and byo_yomi_time stay. An empty black_list is a value and
  // clears the stored names.
  ASSERT_TRUE(PostJson(R"({"user":{"account":"lee","password":"new-secret"},)"
                       R"("game":{"mode":1,"black_list":[],"section":-1}})"));
  auto reply = Client().Get("/load");
  ASSERT_TRUE(reply);
  EXPECT_EQ(
      reply->body,
      R"({"user":{"account":"lee","password":"","auto":1},"gtp":"/usr/games/gnugo --mode gtp",)"
      R"("game":{"mode":1,"time_settings":5,"section":-1,"black_list":[],)"
      R"("main_time":600,"handicap":2,"byo_yomi_time":30},"welcome":"have a good game",)"
      R"("move_deadline_cap":300,"on_engine_timeout":"resign","engine_start_deadline":600,)"
      R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
      R"("engines_by_board_size":{},)"
      R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
      R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})");
  // The reply to /load hides the password, so the new one has to be looked for in the file.
  EXPECT_THAT(SavedFile(), HasSubstr(R"("password":"new-secret")"));
}

TEST_F(SaveTest, EngineSettingsAreSavedAndLoadedBackWrittenToTheFileOnlyWhenNotDefault) {
  const std::string stored_file = CurrentConfigText();
  // Cuts off the closing brace so that each row's file_tail can continue the object and close it
  // again.
  const std::string stored_body = stored_file.substr(0, stored_file.size() - 1);
  struct EngineCase {
    std::string content_type;
    std::string body;
    const char* file_tail;
    const char* load_tail;
  };
  // The rows depend on their order, since each save starts from the result of the one before. The
  // first sets the cap to 90 and the timeout action to count. The second changes only the action,
  // so 90 remains. The third sends %2B300, which is +300, and so brings the cap back to its
  // default. The last sends two defaults, and the file ends with the bare brace.
  const EngineCase cases[] = {
      {"application/json", R"({"move_deadline_cap":90,"on_engine_timeout":"count"})",
       R"(,"move_deadline_cap":90,"on_engine_timeout":"count"})",
       R"(,"move_deadline_cap":90,"on_engine_timeout":"count","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})"},
      {"application/x-www-form-urlencoded", "OnEngineTimeout=resign", R"(,"move_deadline_cap":90})",
       R"(,"move_deadline_cap":90,"on_engine_timeout":"resign","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})"},
      {"application/x-www-form-urlencoded", "MoveDeadlineCap=%2B300&OnEngineTimeout=count",
       R"(,"on_engine_timeout":"count"})",
       R"(,"move_deadline_cap":300,"on_engine_timeout":"count","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})"},
      {"application/json", R"({"move_deadline_cap":300,"on_engine_timeout":"resign"})", "}",
       R"(,"move_deadline_cap":300,"on_engine_timeout":"resign","engine_start_deadline":600,)"
       R"("drain_limit":30,"games_dir":"games","watch_address":"","password_file":"",)"
       R"("engines_by_board_size":{},)"
       R"("analysis_interval":0,"resign_below_win_rate":0,"resign_after_moves":3,)"
       R"("resign_not_before_move":0,"analysis_chat_interval":0,"engine_komi":false})"},
  };
  for (const EngineCase& row : cases) {
    SCOPED_TRACE(row.body);
    auto reply = Client().Post("/save", row.body, row.content_type);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, R"({"code":"success"})");
    EXPECT_EQ(SavedFile(), stored_body + row.file_tail);
    auto load = Client().Get("/load");
    ASSERT_TRUE(load);
    // The load reply names these settings even when they have their defaults, unlike the file, so
    // it is compared from the welcome text to its end.
    EXPECT_THAT(load->body, ::testing::EndsWith(R"("welcome":"have a good game")" +
                                                std::string(row.load_tail)));
  }
}

TEST_F(SaveTest, UnknownEngineSettingsAreRefusedWithWhatTheyTake) {
  const std::string before = CurrentConfigText();
  struct Case {
    const char* content_type;
    const char* body;
    const char* message;
  };
  // The values 0 and 86401 lie just outside the range, "Count" shows that upper and lower case
  // differ, and an empty cap is refused instead of becoming 0. Two rows also change the engine
  // command, so a save that applied the good part of a bad request would be noticed. The
  // backslashes are part of the expected text, because the message sits inside a JSON string.
  for (Case c : {
           Case{"application/json", R"({"gtp":"changed","on_engine_timeout":"draw"})",
                R"(json: invalid value \"draw\" for config field on_engine_timeout: )"
                R"(want \"resign\" or \"count\")"},
           Case{"application/json", R"({"move_deadline_cap":0})",
                "json: invalid value 0 for config field move_deadline_cap: want from 1 to 86400 "
                "seconds"},
           Case{"application/x-www-form-urlencoded", "GTPPath=changed&OnEngineTimeout=Count",
                R"(form field OnEngineTimeout: \"Count\" is not \"resign\" or \"count\")"},
           Case{"application/x-www-form-urlencoded", "MoveDeadlineCap=",
                R"(form field MoveDeadlineCap: \"\" is not a whole number from 1 to 86400 )"
                "seconds"},
           Case{"application/x-www-form-urlencoded", "MoveDeadlineCap=86401",
                R"(form field MoveDeadlineCap: \"86401\" is not a whole number from 1 to 86400 )"
                "seconds"},
           Case{"application/x-www-form-urlencoded", "MoveDeadlineCap=1m",
                R"(form field MoveDeadlineCap: \"1m\" is not a whole number from 1 to 86400 )"
                "seconds"},
       }) {
    SCOPED_TRACE(c.body);
    auto reply = Client().Post("/save", c.body, c.content_type);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, std::string(R"({"code":"error","message":")") + c.message + R"("})");
    // The fixture keeps its seed configuration in another directory, so an empty result here means
    // that the refused save wrote nothing.
    EXPECT_EQ(SavedFile(), "");
    EXPECT_EQ(CurrentConfigText(), before);
  }
}

TEST_F(SaveTest, AnEmptyPasswordKeepsTheStoredOne) {
  ASSERT_TRUE(PostJson(R"({"user":{"account":"kim","password":""}})"));
  EXPECT_THAT(SavedFile(), HasSubstr(R"("password":"stored-secret")"));
  // Removing the file makes sure that the next check reads what the form save wrote, not what the
  // JSON save left behind.
  std::filesystem::remove(dir_ / "config.json");
  ASSERT_TRUE(PostForm("account=kim&password="));
  EXPECT_THAT(SavedFile(), HasSubstr(R"("password":"stored-secret")"));
  EXPECT_EQ(CurrentConfig().User.Password, "stored-secret");
}

TEST_F(SaveTest, RefusedJsonBodiesChangeNothing) {
  const std::string before = CurrentConfigText();
  // Some bodies pair a valid gtp change with a fault, so applying them in part would show. "USER"
  // in capitals is refused like "user", which means that member names match in any case. An empty
  // body and a cut-off one are errors too.
  for (const char* body : {R"({"user":null})", R"({"game":null,"gtp":"changed"})",
                           R"({"gtp":"changed","USER":null})", R"({"game":{"mode":"1"}})",
                           R"({"gtp":"changed","game":{"mode":1.5}})", R"([])", R"({"gtp":)", ""}) {
    SCOPED_TRACE(body);
    auto reply = PostJson(body);
    ASSERT_TRUE(reply);
    // A refused setting still answers 200; the page has to look at the code member to tell an
    // error from a success.
    EXPECT_EQ(reply->status, 200);
    EXPECT_THAT(reply->body, ::testing::StartsWith(R"({"code":"error","message":")"));
    EXPECT_EQ(SavedFile(), "");
    EXPECT_EQ(CurrentConfigText(), before);
  }
}

TEST_F(SaveTest, NullUserIsRefusedWithTheDecodersMessage) {
  auto reply = PostJson(R"({"user":null})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(
      reply->body,
      R"({"code":"error","message":"json: cannot unmarshal null into config field user of type object"})");
}

TEST_F(SaveTest, FormFieldsFillTheirSettings) {
  // %26 decodes to an ampersand, a plus sign to a space, and %2B3 to +3, which is read as 3. The
  // value auto=0 is still saved as 1. The repeated AcceptBlack fields form a list in the order
  // sent, the empty one included. An empty MainTime becomes 0, and the unknown field is passed
  // over without an error.
  auto reply = PostForm(
      "account=lee&password=pw%26x&auto=0&GTPPath=%2Fusr%2Fbin%2Fengine+--gtp&Flag=1&MatchKey=%2B3"
      "&AcceptSection=-1&AcceptBlack=9&AcceptBlack=&AcceptBlack=12&MainTime=&AcceptHandicap=-4"
      "&ByoYomiTime=20&Welcome=%E4%BD%A0%E5%A5%BD&unknown=1");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"code":"success"})");
  EXPECT_EQ(
      SavedFile(),
      R"({"user":{"account":"lee","password":"pw\u0026x","auto":1},"gtp":"/usr/bin/engine --gtp",)"
      R"("game":{"mode":1,"time_settings":3,"section":-1,"black_list":["9","","12"],)"
      R"("main_time":0,"handicap":-4,"byo_yomi_time":20},"welcome":"你好"})");
}

TEST_F(SaveTest, FormFieldsMayComeFromTheQueryAfterTheBody) {
  // MainTime is given in both places and the body's 45 wins over the query's 99. ByoYomiTime is
  // only in the query, so its 7 is used.
  ASSERT_TRUE(PostForm("MainTime=45", "?MainTime=99&ByoYomiTime=7"));
  const config::Config saved = CurrentConfig();
  EXPECT_EQ(saved.Game.MainTime, 45);
  EXPECT_EQ(saved.Game.ByoYomiTime, 7);
}

TEST_F(SaveTest, MultipartFormFieldsFillTheirSettings) {
  // Each item holds a name, content, file name and content type. The last one has a file name,
  // which makes it an upload and not a field, so the stored engine command must survive it. The
  // two AcceptBlack items are collected in order.
  httplib::MultipartFormDataItems items = {
      {"Welcome", "hello", "", ""},
      {"AcceptBlack", "5", "", ""},
      {"AcceptBlack", "6", "", ""},
      {"GTPPath", "ignored: an uploaded file", "engine.txt", "text/plain"},
  };
  auto reply = Client().Post("/save", items);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"code":"success"})");
  const config::Config saved = CurrentConfig();
  EXPECT_EQ(saved.Welcome, "hello");
  EXPECT_EQ(saved.Game.AcceptBlack, (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(saved.GTPPath, "/usr/games/gnugo --mode gtp");
}

TEST_F(SaveTest, FormNumbersThatDoNotParseFailAndWriteNoFile) {
  const std::string before = CurrentConfigText();
  struct Case {
    const char* body;
    const char* message;
  };
  // %2B-3 arrives as +-3, and %201 as a 1 with a leading space that is not trimmed. The number
  // 9223372036854775808 is one more than a signed 64-bit integer can hold, and 1e400 is beyond the
  // range of a double.
  for (Case c :
       {Case{"MainTime=abc", R"(form field MainTime: \"abc\" is not a whole number)"},
        Case{"Flag=1.0", R"(form field Flag: \"1.0\" is not a whole number)"},
        Case{"MatchKey=%2B-3", R"(form field MatchKey: \"+-3\" is not a whole number)"},
        Case{"auto=%201", R"(form field auto: \" 1\" is not a whole number)"},
        Case{"ByoYomiTime=9223372036854775808",
             R"(form field ByoYomiTime: \"9223372036854775808\" is not a whole number)"},
        Case{"AcceptSection=inf", R"(form field AcceptSection: \"inf\" is not a finite number)"},
        Case{"AcceptSection=1e400",
             R"(form field AcceptSection: \"1e400\" is not a finite number)"}}) {
    SCOPED_TRACE(c.body);
    // A valid field comes first, so that a save applying fields until it meets the bad one would
    // leave a trace in the configuration.
    auto reply = PostForm(std::string("GTPPath=changed&") + c.body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, std::string(R"({"code":"error","message":")") + c.message + R"("})");
    EXPECT_EQ(SavedFile(), "");
    EXPECT_EQ(CurrentConfigText(), before);
  }
}

TEST_F(SaveTest, FormatsTheProgramCannotReadAreRefused) {
  // The body stays the same for all of these, so the content type alone is varied.
  for (const char* type : {"application/xml", "text/xml; charset=utf-8", "application/x-msgpack",
                           "application/x-protobuf"}) {
    SCOPED_TRACE(type);
    auto reply = Client().Post("/save", "<gtp>x</gtp>", type);
    ASSERT_TRUE(reply);
    EXPECT_THAT(reply->body, HasSubstr(R"("code":"error")"));
    EXPECT_EQ(SavedFile(), "");
  }
}

TEST_F(SaveTest, BodiesOver32MiBAreRefusedUnread) {
  // 32 shifted left by 20 is 33,554,432 bytes. The value alone is one byte longer, and the field
  // name adds a little more.
  auto reply = PostForm("Welcome=" + std::string((size_t{32} << 20) + 1, 'x'));
  ASSERT_TRUE(reply);
  // An oversized body is refused with an HTTP status, unlike a bad setting, which answers 200 with
  // an error code.
  EXPECT_EQ(reply->status, 413);
  EXPECT_EQ(SavedFile(), "");
}

TEST_F(SaveTest, AFailedWriteIsAnsweredAndChangesNothing) {
  // A directory in the place of the file makes the write fail without relying on file permissions.
  std::filesystem::create_directory(dir_ / "config.json");
  const std::string before = CurrentConfigText();
  auto reply = PostJson(R"({"gtp":"changed"})");
  ASSERT_TRUE(reply);
  EXPECT_THAT(reply->body, ::testing::StartsWith(R"({"code":"error","message":")"));
  // The new values may become current only if the file could be written; otherwise the running
  // program and the file would disagree.
  EXPECT_EQ(CurrentConfigText(), before);
}

TEST_F(CentreTest, TheFirstSaveLogsInThenStartsTheEngineThenSendsTheRealTimeLogin) {
  orvex::testing::LoopbackServer service(LoginReply(1200, "ok"));
  // An empty configuration has no account, which makes the next save a first save.
  SetCurrentConfig(config::Config{});
  std::vector<std::string> calls;
  HandlerSettings settings;
  settings.login_url = service.Url("/login");
  // The token is read at the moment of the call, so the recorded text proves that the login had
  // already stored it in the session before the engine was started.
  settings.hooks.LoadGTP = [this, &calls] {
    calls.push_back("LoadGTP with token " + session_.Token());
  };
  settings.hooks.Login = [&calls] { calls.push_back("Login"); };
  StartCentre(settings);

  auto first =
      Client().Post("/save", R"({"user":{"account":"kim","password":"pw"}})", "application/json");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, R"({"code":"success"})");
  // Comparing the whole list checks the order as well as that each hook ran once.
  EXPECT_EQ(calls, (std::vector<std::string>{"LoadGTP with token token-815", "Login"}));
  EXPECT_EQ(session_.UserId(), 815);

  // The account and password are stored by now, so this is an ordinary save: the login service
  // still counts one request and no further hook has run.
  auto second = Client().Post("/save", R"({"gtp":"x"})", "application/json");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, R"({"code":"success"})");
  EXPECT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(CentreTest, ASaveWithAnAccountButNoPasswordIsStillAFirstSave) {
  orvex::testing::LoopbackServer service(LoginReply(1200, "ok"));
  config::Config no_password = StoredConfig();
  // The account stays "kim" and only the password is missing. That alone is enough for the next
  // save to count as a first one.
  no_password.User.Password.clear();
  SetCurrentConfig(no_password);
  HandlerSettings settings;
  settings.login_url = service.Url("/login");
  // No hooks are set here, and the first save must still succeed without them.
  StartCentre(settings);
  auto reply = Client().Post("/save", R"({"user":{"password":"pw"}})", "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"code":"success"})");
  // The single login request is the sign that the save was treated as a first one.
  EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(CentreTest, AFirstSaveWithAWrongPasswordEndsTheProgramWithoutAReply) {
  // In this style the child process runs the test binary afresh instead of continuing from a fork,
  // which matters because threads and a fork do not mix well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both servers are started inside the statement so that they live in the child process. The
  // refused login must end that process with code 1. If the save returned instead, the code would
  // be 0 with a reply and 2 without one, and either would fail the test.
  EXPECT_EXIT(
      {
        orvex::testing::LoopbackServer service(LoginReply(1401, "wrong password"));
        SetCurrentConfig(config::Config{});
        HandlerSettings settings;
        settings.login_url = service.Url("/login");
        StartCentre(settings);
        auto reply = Client().Post("/save", R"({"user":{"account":"kim","password":"bad"}})",
                                   "application/json");
        std::exit(reply ? 0 : 2);
      },
      ::testing::ExitedWithCode(1), "ERROR:Error: wrong password\n \n");
}

}  // namespace
}  // namespace orvex::controller::testing
