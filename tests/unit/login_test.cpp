/*
 * Tests Login, AutoLogin and Session against a real HTTP server on loopback. Each login test
 * writes a configuration file, loads it into a ConfigStore, and lets the login post to a service
 * that plays back scripted replies. The outcome is then read from the returned status, the
 * session, the captured log and the recorded requests. Cases where AutoLogin ends the process run
 * as death tests on a fixture that leaves the log on its normal output. The last tests drive
 * Session alone, without a server.
 */
#include "user/login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include "config/config.h"
#include "config/config_json.h"
#include "config/config_store.h"
#include "loopback_server.h"
#include "support/temp_dir.h"
#include "utils/json_text.h"
#include "utils/log.h"
#include "utils/md5.h"

namespace orvex::user {
namespace {

using orvex::testing::LoopbackServer;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kAccount[] = "alice";
constexpr char kPassword[] = "s3cret pass";

// Fast waits, so the retry rule is tested without waiting half a minute.
RetryPolicy QuickRetries() {
  using std::chrono::milliseconds;
  // The five waits do not limit the number of retries: the long outage test fails 40 times under
  // this same policy. Tests that must end a retry set the stop member themselves.
  return RetryPolicy{
      {milliseconds(1), milliseconds(2), milliseconds(4), milliseconds(8), milliseconds(16)}, {}};
}

// The continuation of every automatic login here: it shows up in the log when it runs.
void LogContinued() { utils::Log("continued"); }

struct Reply {
  int http_status;
  std::string body;
  std::string usertoken;  // no such header field when empty
};

// The user id comes from Result in the body, but the token comes from the usertoken header field.
const Reply kWelcome = {200, R"({"Status":1200,"Result":815,"Message":"ok"})", "tok-815"};

// A service API that answers with the given replies in turn, repeating the last.
class ScriptedService {
 public:
  // The list must hold at least one reply, since Answer reads the front without checking.
  explicit ScriptedService(std::deque<Reply> replies)
      : replies_(std::move(replies)),
        server_(
            [this](const httplib::Request&, httplib::Response& response) { Answer(response); }) {}

  std::string LoginUrl() const { return server_.Url("/authorize/byaccount"); }
  std::vector<orvex::testing::RecordedRequest> Requests() const { return server_.Requests(); }

 private:
  void Answer(httplib::Response& response) {
    // Runs on the server's threads. The lock has to last to the end because reply refers to an
    // element that pop_front destroys.
    std::lock_guard lock(mutex_);
    const Reply& reply = replies_.front();
    response.status = reply.http_status;
    if (!reply.usertoken.empty()) response.set_header("usertoken", reply.usertoken);
    response.set_content(reply.body, "application/json");
    // The last reply stays in place. With {503, 502, welcome}, the third request and every later
    // one get the welcome.
    if (replies_.size() > 1) replies_.pop_front();
  }

  std::mutex mutex_;
  std::deque<Reply> replies_;
  // Declared last, so the server starts once the replies and the mutex exist, and is stopped
  // before they are destroyed.
  LoopbackServer server_;
};

// The configuration the login reads, from a file of the test's own, and the session it fills.
class AccountTest : public ::testing::Test {
 protected:
  // Stores the user in the file and reloads, so the login reads it the way it would read a real
  // configuration. A failed assertion here returns only from this helper, not from the calling
  // test.
  void SetUser(const std::string& account, const std::string& password, int64_t auto_login) {
    config::Config config;
    config.User = config::User{account, password, config::AutoLoginOfNumber(auto_login)};
    orvex::testing::WriteFile(config_path_, config::EncodeConfig(config));
    ASSERT_TRUE(config_.Reload().ok());
  }

  // The order of these members matters: the path is built from the directory, and the store from
  // the path.
  orvex::testing::TempDir dir_;
  const std::string config_path_ = (dir_.path() / "config.json").string();
  config::ConfigStore config_{config_path_};
  Session session_;
};

class LoginTest : public AccountTest {
 protected:
  void SetUp() override {
    // Collects each log entry as one element. The lock is needed because one test logs from a
    // second thread while the test body reads.
    utils::LogChannel().Redirect([this](std::string_view entry) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(entry);
    });
  }
  // The callback above holds this fixture's address, so it must be removed before the fixture goes
  // away.
  void TearDown() override { utils::LogChannel().Redirect({}); }

  // Returns a copy, so matchers can examine it without holding the lock.
  std::vector<std::string> Log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }
  std::string AllLogged() {
    std::string all;
    for (const auto& entry : Log()) all += entry;
    return all;
  }

 private:
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(LoginTest, SendsTheAccountAndThePasswordDigestSigned) {
  ScriptedService service({kWelcome});
  // The automatic login setting is 0 here and Login still goes ahead; only AutoLogin looks at it.
  SetUser(kAccount, kPassword, 0);
  ASSERT_TRUE(Login(service.LoginUrl(), config_, session_).ok());

  auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/authorize/byaccount");
  std::string digest = utils::GenMD5(kPassword);
  // The whole body is compared, so field order and spacing are fixed too.
  EXPECT_EQ(request.body, R"({"account":"alice","password":")" + digest + R"("})");
  EXPECT_THAT(request.body, Not(HasSubstr(kPassword)));
  EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{32}")));
  EXPECT_THAT(request.HeaderValues("uuid"), ElementsAre("socket_client"));
  EXPECT_THAT(request.HeaderValues("version"), ElementsAre("1000000"));
  // Only the presence of these two fields is checked, once each, not their values.
  EXPECT_EQ(request.HeaderValues("timestamp").size(), 1u);
  EXPECT_EQ(request.HeaderValues("accesstoken").size(), 1u);
}

// A failed login leaves the credentials of an earlier one, "old" and 7.
struct LoginCase {
  const char* name;
  Reply reply;
  std::string error = "";  // empty for a success
  // These defaults are what the session holds before each case, so a failing case needs to name
  // only its error.
  std::string token = "old";
  int64_t user_id = 7;
};

TEST_F(LoginTest, OutcomeOfEachKindOfReply) {
  // A numeric user id is cut toward zero: 815.9 becomes 815 and -3.7 becomes -3. Text, a missing
  // id and 1e30, which does not fit int64_t, are refused. Field names also match in lower case. An
  // empty object counts as a refusal with an empty message. The 503 case carries a welcome body to
  // show that the HTTP status decides before the body does.
  const LoginCase cases[] = {
      {"success", kWelcome, "", "tok-815", 815},
      {"fraction dropped", {200, R"({"Status":1200,"Result":815.9})", "t"}, "", "t", 815},
      {"negative fraction", {200, R"({"status":1200,"result":-3.7})", "t"}, "", "t", -3},
      {"no usertoken field", {200, R"({"Status":1200,"Result":42})", ""}, "", "", 42},
      {"refused", {200, R"({"Status":1300,"Message":"密码错误"})", "t"}, "Error: 密码错误\n"},
      {"status 0", {200, "{}", "t"}, "Error: \n"},
      {"user id text", {200, R"({"Status":1200,"Result":"815"})", "t"}, "Error: invalid user id\n"},
      {"no user id", {200, R"({"Status":1200})", "t"}, "Error: invalid user id\n"},
      {"user id too big",
       {200, R"({"Status":1200,"Result":1e30})", "t"},
       "Error: invalid user id\n"},
      {"HTTP failure unchanged", {503, kWelcome.body, "t"}, "请求失败503"},
  };
  for (const LoginCase& c : cases) {
    ScriptedService service({c.reply});
    SetUser(kAccount, kPassword, 1);
    // Set again for every case, since an earlier success has replaced the credentials.
    session_.Establish("old", 7);
    utils::Status status = Login(service.LoginUrl(), config_, session_);
    EXPECT_EQ(status.ok() ? "" : status.error().text, c.error) << c.name;
    EXPECT_EQ(session_.Token(), c.token) << c.name;
    EXPECT_EQ(session_.UserId(), c.user_id) << c.name;
  }
  // Successes log "success login" and nothing else; no secret reaches the log.
  EXPECT_THAT(Log(), ElementsAre("success login\n", "success login\n", "success login\n",
                                 "success login\n"));
}

TEST_F(LoginTest, BrokenReplyIsTheDecoderError) {
  // The HTTP status is 200, so the failure comes from decoding the body. Its text is passed on
  // without the "Error: " prefix that refusals get.
  ScriptedService service({{200, "<html>busy</html>", ""}});
  SetUser(kAccount, kPassword, 1);
  utils::Status status = Login(service.LoginUrl(), config_, session_);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().text, Not(HasSubstr("Error: ")));
}

TEST_F(LoginTest, MissingAccountOrPasswordSendsNothing) {
  ScriptedService service({kWelcome});
  for (auto [account, password] : {std::pair{kAccount, ""}, std::pair{"", kPassword}}) {
    SetUser(account, password, 1);
    utils::Status status = Login(service.LoginUrl(), config_, session_);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, "Error: please config user info\n");
  }
  // A store that was never reloaded must give the same error as one with empty fields.
  const config::ConfigStore never_loaded;
  EXPECT_EQ(Login(service.LoginUrl(), never_loaded, session_).error().text,
            "Error: please config user info\n");
  // Covers all three attempts above: the check comes before anything is sent.
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(LoginTest, TheConfigurationCanBeReloadedWhileTheRequestIsOnItsWay) {
  SetUser(kAccount, kPassword, 1);
  // As after a game: a reload that waited for the login would never finish.
  LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
    EXPECT_TRUE(config_.Reload().ok());
    response.set_header("usertoken", "fresh");
    response.set_content(kWelcome.body, "application/json");
  });
  ASSERT_TRUE(Login(server.Url("/"), config_, session_).ok());
  EXPECT_EQ(session_.Token(), "fresh");
  EXPECT_EQ(session_.UserId(), 815);
}

TEST_F(LoginTest, AutoLoginOnlyWhenAutoIsOne) {
  ScriptedService service({kWelcome});
  // 2 and -1 show that the test is for exactly 1, not for any nonzero number.
  for (int64_t auto_login : {0, 2, -1}) {
    SetUser(kAccount, kPassword, auto_login);
    AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries());
  }
  // LogContinued would have left an entry, so an empty log also proves that the continuation did
  // not run.
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(LoginTest, AutoLoginLogsSuccessBeforeTheContinuation) {
  ScriptedService service({kWelcome});
  SetUser(kAccount, kPassword, 1);
  AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries());
  // The log is read as soon as AutoLogin returns, so the continuation must have run by then.
  EXPECT_THAT(Log(), ElementsAre("success login\n", "continued\n"));
  EXPECT_EQ(session_.Token(), "tok-815");
  EXPECT_EQ(session_.UserId(), 815);
}

TEST_F(LoginTest, AutoLoginRetriesAnOverloadedService) {
  // Two failures and a success make three requests. The first failure is logged plainly, the
  // second with a count and a start time, and the success is followed by a summary of the outage.
  ScriptedService service({{503, "", ""}, {502, "", ""}, kWelcome});
  SetUser(kAccount, kPassword, 1);
  AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries());
  EXPECT_THAT(
      Log(),
      ElementsAre("login failed: 请求失败503\n",
                  AllOf(StartsWith("login failed 2 times since "), EndsWith("): 请求失败502\n")),
                  "success login\n", StartsWith("login succeeded after 2 failures since "),
                  "continued\n"));
  EXPECT_EQ(service.Requests().size(), 3u);
  EXPECT_EQ(session_.Token(), "tok-815");
}

TEST_F(LoginTest, AutoLoginOutlastsALongOutageWithoutALogLineForEachRetry) {
  // Forty failures and one success make 41 requests. Failures are logged only when their count is
  // a power of two: 1, 2, 4, 8, 16 and 32, as 64 is never reached.
  std::deque<Reply> replies(40, Reply{500, "", ""});
  replies.push_back(kWelcome);
  ScriptedService service(replies);
  SetUser(kAccount, kPassword, 1);
  AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries());
  EXPECT_EQ(service.Requests().size(), 41u);
  EXPECT_THAT(Log(),
              ElementsAre("login failed: 请求失败500\n", StartsWith("login failed 2 times since "),
                          StartsWith("login failed 4 times since "),
                          StartsWith("login failed 8 times since "),
                          StartsWith("login failed 16 times since "),
                          StartsWith("login failed 32 times since "), "success login\n",
                          StartsWith("login succeeded after 40 failures since "), "continued\n"));
}

TEST_F(LoginTest, UnreachableServiceIsRetriedUntilTheRetryIsStopped) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(orvex::testing::UnusedLoopbackPort()) + "/";
  SetUser(kAccount, kPassword, 1);
  std::stop_source stop;
  RetryPolicy policy = QuickRetries();
  policy.stop = stop.get_token();
  // AutoLogin does not return by itself while the service is unreachable, so it needs its own
  // thread. The policy is captured by reference and must outlive that thread, which the join below
  // ensures.
  std::jthread login([&] { AutoLogin(url, config_, session_, LogContinued, policy); });
  // Eight failures are more than the five waits in the policy, so this also shows that retrying
  // goes on after the list of waits is used up.
  while (AllLogged().find("login failed 8 times since ") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The policy watches this source, not the jthread's own stop token. Without the request the join
  // would wait forever.
  stop.request_stop();
  login.join();
  EXPECT_THAT(AllLogged(), Not(HasSubstr("continued")));
  EXPECT_THAT(Log().front(), StartsWith("login failed: "));
}

TEST_F(LoginTest, StoppedRetryEndsWithoutContinuation) {
  ScriptedService service({{503, "", ""}});
  SetUser(kAccount, kPassword, 1);
  std::stop_source stop;
  // Stopping before the call still allows the first attempt: one request and one logged failure,
  // then no retry and no continuation.
  stop.request_stop();
  RetryPolicy policy = QuickRetries();
  policy.stop = stop.get_token();
  AutoLogin(service.LoginUrl(), config_, session_, LogContinued, policy);
  EXPECT_THAT(Log(), ElementsAre("login failed: 请求失败503\n"));
  EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(LoginTest, LogNeverHoldsPasswordDigestOrToken) {
  // The failure comes first so that the failure lines are searched for secrets as well as the
  // success lines.
  ScriptedService service({{500, "", ""}, kWelcome});
  SetUser(kAccount, kPassword, 1);
  AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries());
  std::string logged = AllLogged();
  // Without this, an empty log would pass the checks below.
  ASSERT_THAT(logged, HasSubstr("success login"));
  for (const std::string& secret :
       {std::string(kPassword), utils::GenMD5(kPassword), std::string("tok-815")}) {
    EXPECT_THAT(logged, Not(HasSubstr(secret)));
  }
}

// A failed automatic login ends the process; each case runs in a child process of its own.
class AutoLoginDeathTest : public AccountTest {
 protected:
  // The threadsafe style starts the test program anew for the child, which then runs the test from
  // its beginning. A plain fork would copy only the calling thread and leave the scripted service
  // without its server thread.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AutoLoginDeathTest, RefusalIsFatalAtOnce) {
  // The welcome is bait: if the refusal were retried, the login would succeed and the process
  // would not exit.
  ScriptedService service({{200, R"({"Status":1300,"Message":"bad password"})", ""}, kWelcome});
  SetUser(kAccount, kPassword, 1);
  // The pattern is anchored at both ends, so a retry message or "continued" would fail it. The
  // error text ends in a newline of its own, which is why a line with one space follows.
  EXPECT_EXIT(AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries()),
              ::testing::ExitedWithCode(1), "^ERROR:Error: bad password\n \n$");
}

TEST_F(AutoLoginDeathTest, MissingPasswordIsFatalAtOnce) {
  ScriptedService service({kWelcome});
  SetUser(kAccount, "", 1);
  EXPECT_EXIT(AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries()),
              ::testing::ExitedWithCode(1), "^ERROR:Error: please config user info\n \n$");
}

TEST_F(AutoLoginDeathTest, ClientErrorStatusIsFatalAtOnce) {
  // 404 ends the process, whereas 500, 502 and 503 are retried in the tests above.
  ScriptedService service({{404, "", ""}, kWelcome});
  SetUser(kAccount, kPassword, 1);
  EXPECT_EXIT(AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries()),
              ::testing::ExitedWithCode(1), "^ERROR:请求失败404 \n$");
}

TEST_F(AutoLoginDeathTest, RefusalAfterAnOutageIsStillFatal) {
  ScriptedService service(
      {{503, "", ""}, {200, R"({"Status":1300,"Message":"bad password"})", ""}});
  SetUser(kAccount, kPassword, 1);
  EXPECT_EXIT(AutoLogin(service.LoginUrl(), config_, session_, LogContinued, QuickRetries()),
              ::testing::ExitedWithCode(1),
              "^login failed: 请求失败503\nERROR:Error: bad password\n \n$");
}

// The status page learns of each change of the login, once, in order, with its time.
TEST(SessionTest, WatcherIsToldEachChangeBetweenLoggedInAndOut) {
  // Both lists are declared before the session whose callback fills them, so they outlive it.
  std::vector<bool> changes;
  std::vector<std::chrono::system_clock::time_point> times;
  const auto before = std::chrono::system_clock::now();
  Session session([&](bool logged_in, std::chrono::system_clock::time_point since) {
    changes.push_back(logged_in);
    times.push_back(since);
  });
  session.Clear();
  session.Establish("tok-1", 815);
  session.Establish("tok-2", 815);  // a second login while logged in changes nothing
  session.Clear();
  session.Clear();
  // The first false is reported although nobody had logged in yet. The second Establish and the
  // last Clear repeat the current state and add nothing.
  EXPECT_THAT(changes, ElementsAre(false, true, false));
  EXPECT_GE(times.front(), before);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_FALSE(session.LoggedIn());
  EXPECT_EQ(session.Token(), "");
}

// Only a login that has begun and not yet succeeded holds back what needs a session; a session
// cleared with no login to come sends as the account it no longer has.
TEST(SessionTest, ALoginUnderWayLastsFromItsBeginningUntilItSucceedsOrTheSessionIsCleared) {
  Session session;
  EXPECT_FALSE(session.LoginUnderWay());
  session.Establish("tok-1", 815);
  // Beginning a login drops the old session at once: it is no longer logged in and the user id
  // falls back to 0.
  session.BeginLogin();
  EXPECT_TRUE(session.LoginUnderWay());
  EXPECT_FALSE(session.LoggedIn());
  EXPECT_EQ(session.UserId(), 0);
  session.Establish("tok-2", 816);
  EXPECT_FALSE(session.LoginUnderWay());
  // A second login is begun to show that Clear ends it as well, not only a success.
  session.BeginLogin();
  session.Clear();
  EXPECT_FALSE(session.LoginUnderWay());
  EXPECT_EQ(session.Token(), "");
}

}  // namespace
}  // namespace orvex::user
