// "/test" over loopback HTTP with real engines: GNU Go, programs that fail in each way the page
// must report, and an engine that never answers. No engine outlives its test.

#include <gmock/gmock.h>

#include "centre_fixture.h"
#include "config/config_json.h"

namespace orvex::controller::testing {
namespace {

constexpr char kGnuGo[] = "/usr/games/gnugo --mode gtp";
constexpr char kSuccess[] = R"({"code":"success"})";
constexpr char kNoPath[] = R"({"code":"error","message":"please setting client"})";
// The "[connection]" text is for a command that could not be started at all; the "[client]" text
// below is for one that started but did not complete the exchange.
constexpr char kNoStart[] =
    R"({"code":"error","message":"[connection] gtp setting is error,please confirm"})";
constexpr char kNoAnswer[] =
    R"({"code":"error","message":"[client] gtp setting is error,please confirm"})";

class EngineCheckTest : public CentreTest {
 protected:
  // The limit has to be in the settings before the centre starts, because they are handed over at
  // the start.
  void StartWithLimit(std::chrono::milliseconds limit) {
    HandlerSettings settings;
    settings.engine_check_limit = limit;
    StartCentre(settings);
  }

  std::string Test(const std::string& path) {
    httplib::Client client = Client();
    return TestOn(client, path);
  }

  // Another thread may send a request on a client made beforehand while the centre goes away.
  static std::string TestOn(httplib::Client& client, const std::string& path) {
    // The path is a whole command line with spaces and slashes, so it must be encoded to arrive as
    // one query value.
    auto reply = client.Get("/test?path=" + httplib::detail::encode_query_param(path));
    // A function that returns a value cannot use ASSERT macros, so a lost connection comes back as
    // text that equals none of the expected bodies.
    if (!reply) return "no reply";
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return reply->body;
  }

  // Polls instead of looking once, since an engine may go shortly after the reply. Unreaped
  // children count as well, so an engine that was killed but not waited for fails the check.
  static bool NoEngineLeft() {
    return Eventually([] { return ChildProcesses().empty(); });
  }
};

TEST_F(EngineCheckTest, AWorkingEngineAnswersSuccessAndChangesNoSetting) {
  StartWithLimit(std::chrono::seconds(10));
  // Equal encoded text before and after shows that the tested command did not become the current
  // GTPPath, and the missing config.json shows that nothing was saved.
  const std::string before = config::EncodeConfig(CurrentConfig());
  EXPECT_EQ(Test(kGnuGo), kSuccess);
  EXPECT_EQ(config::EncodeConfig(CurrentConfig()), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "config.json"));
}

TEST_F(EngineCheckTest, TheTestedEngineIsStoppedAndReapedOnceAnswered) {
  StartWithLimit(std::chrono::seconds(10));
  ASSERT_EQ(Test(kGnuGo), kSuccess);
  ASSERT_EQ(Test(kGnuGo), kSuccess);
  EXPECT_TRUE(NoEngineLeft());
  EXPECT_TRUE(centre_);  // still serving: the engines went without the server going
}

TEST_F(EngineCheckTest, ALineMeantForABoardSizeIsTriedWithThatSize) {
  StartWithLimit(std::chrono::seconds(10));
  constexpr char kBadSize[] =
      R"({"code":"error","message":"size: want a board size from 2 to 25"})";
  const std::string engine = "/test?path=" + httplib::detail::encode_query_param(kGnuGo);
  // GNU Go plays boards of up to 19 lines.
  const std::pair<const char*, const char*> cases[] = {
      {"&size=9", kSuccess}, {"&size=19", kSuccess},   {"&size=21", kNoAnswer},
      {"&size=1", kBadSize}, {"&size=nine", kBadSize}, {"&size=", kBadSize},
  };
  // Size 21 lies within the accepted 2 to 25 and so reaches the engine, which refuses it; that is
  // a client error. Size 1, a word and an empty value are refused with the size message, so an
  // empty size does not count as a missing one.
  for (const auto& [size, expected] : cases) {
    SCOPED_TRACE(size);
    auto reply = Client().Get(engine + size);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, expected);
  }
  EXPECT_TRUE(NoEngineLeft());
}

TEST_F(EngineCheckTest, AMissingOrEmptyPathAsksForAnEngine) {
  StartWithLimit(std::chrono::seconds(10));
  for (const char* target : {"/test", "/test?path=", "/test?other=1"}) {
    SCOPED_TRACE(target);
    auto reply = Client().Get(target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, kNoPath);
  }
}

TEST_F(EngineCheckTest, AProgramThatCannotStartIsAConnectionError) {
  StartWithLimit(std::chrono::seconds(10));
  EXPECT_EQ(Test("/no/such/engine --mode gtp"), kNoStart);
  EXPECT_EQ(Test((dir_ / "not-executable").string()), kNoStart);
}

TEST_F(EngineCheckTest, AnEngineThatFailsTheExchangeIsAClientError) {
  StartWithLimit(std::chrono::seconds(10));
  const std::string refuses_size = WriteScript("refuses-19", R"(
while read command; do
  case "$command" in
    boardsize*) printf '? unacceptable size\n\n' ;;
    *) printf '= 2\n\n' ;;
  esac
done
)");
  // This program starts but exits without answering, so it must give the client error and not the
  // connection error. The script after it fails only at boardsize, having a success reply for
  // other commands.
  EXPECT_EQ(Test("/bin/true"), kNoAnswer);
  EXPECT_EQ(Test(refuses_size), kNoAnswer);
  EXPECT_EQ(Test("/usr/games/gnugo --no-such-option"), kNoAnswer);
  EXPECT_TRUE(NoEngineLeft());
}

TEST_F(EngineCheckTest, AnEngineThatNeverAnswersIsGivenUpAtTheLimitAndStopped) {
  StartWithLimit(std::chrono::milliseconds(300));
  // With exec the sleep replaces the shell, so stopping the one child process leaves no sleep
  // running behind it.
  const std::string silent = WriteScript("silent", "exec sleep 1000\n");
  EXPECT_EQ(Test(silent), kNoAnswer);
  EXPECT_TRUE(NoEngineLeft());
}

TEST_F(EngineCheckTest, StoppingTheCentreStopsEnginesStillUnderTest) {
  // Ten minutes is far beyond the client's read timeout of 60 seconds, so the expected answer can
  // come only from stopping the centre, not from the limit.
  StartWithLimit(std::chrono::seconds(600));
  const std::string silent = WriteScript("silent", "exec sleep 1000\n");
  std::string answer;
  // The client is made in the capture, on this thread, because Client() reads centre_, which is
  // reset below while the request is still running.
  std::thread request(
      [client = Client(), &silent, &answer]() mutable { answer = TestOn(client, silent); });
  // Without this wait the centre could be gone before the request had started an engine, and the
  // test would prove nothing.
  ASSERT_TRUE(Eventually([] { return !ChildProcesses().empty(); }));
  centre_.reset();
  // The other thread writes the answer, so it must be joined before the answer is read.
  request.join();
  EXPECT_EQ(answer, kNoAnswer);
  // Checked without polling: by now the engine must already be stopped and reaped.
  EXPECT_TRUE(ChildProcesses().empty());
}

}  // namespace
}  // namespace orvex::controller::testing
