// Who may use the centre: only requests that name it as their host, and, for saving and engine
// tests, only its own page (or a program, which sends no page headers). Over loopback HTTP.

#include <gmock/gmock.h>

#include "centre_fixture.h"
#include "config/config_json.h"

namespace orvex::controller::testing {
namespace {

using ::testing::StartsWith;

// The tests compare this body and the next one byte for byte, so a change of wording in the centre
// must be repeated here. The two texts also show which of the two checks refused a request.
constexpr char kForeignHost[] =
    R"({"code":"error","message":"forbidden: the Host header does not name this configuration centre"})";
constexpr char kCrossSite[] =
    R"({"code":"error","message":"forbidden: the request does not come from the configuration page"})";

// The centre starts in the constructor, before each test body, and the port is read back from it,
// so no test relies on a fixed number.
class SecurityTest : public CentreTest {
 protected:
  SecurityTest() { StartCentre(); }

  std::string Port() const { return std::to_string(centre_->Port()); }
};

TEST_F(SecurityTest, RequestsThatDoNotNameTheCentreAsHostAreRefused) {
  // A wrong but valid port next to the real one: 8080 gives 8079. Port 1 takes 2 instead, because
  // one less would be 0.
  const std::string other_port = std::to_string(centre_->Port() == 1 ? 2 : centre_->Port() - 1);
  // Name and port must both match in full. The right port with a foreign name, the right address
  // with another port and "localhost" without a port all fail, and so does a host that merely
  // begins with the right address and port, which a prefix comparison would admit.
  for (const std::string& host :
       {std::string("evil.example:") + Port(), std::string("evil.example"),
        "127.0.0.1:" + other_port, std::string("localhost"),
        "127.0.0.1:" + Port() + ".evil.example", std::string("")}) {
    SCOPED_TRACE(host);
    // This test saves no record, yet the last target gives 403 and not 404, so the host is judged
    // before the record is looked up.
    for (const char* target : {"/", "/load", "/static/app.js", "/nothing", "/status", "/metrics",
                               "/games", "/games/20261215-200000-room-501.sgf"}) {
      auto reply = Send("GET", target, {{"Host", host}});
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 403);
      EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
      EXPECT_EQ(reply->body, kForeignHost);
    }
    auto save = Send("POST", "/save", {{"Host", host}}, R"({"gtp":"evil"})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->status, 403);
  }
  // The reply alone would not show that the save had no effect, so both the file and the running
  // configuration are checked.
  EXPECT_EQ(SavedFile(), "");
  EXPECT_EQ(CurrentConfig().GTPPath, StoredConfig().GTPPath);
}

TEST_F(SecurityTest, ARequestWithoutHostIsRefused) {
  // Sent as raw text because an HTTP client library adds a Host header by itself. HTTP/1.0 allows
  // a request without one.
  EXPECT_THAT(RawExchange(centre_->Port(), "GET /load HTTP/1.0\r\n\r\n"),
              StartsWith("HTTP/1.1 403 Forbidden\r\n"));
}

TEST_F(SecurityTest, BothNamesOfTheCentreAreItsHost) {
  // Host names ignore case, hence the third spelling. The port is part of every accepted form.
  for (const std::string& host :
       {"127.0.0.1:" + Port(), "localhost:" + Port(), "LocalHost:" + Port()}) {
    SCOPED_TRACE(host);
    auto reply = Send("GET", "/load", {{"Host", host}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
}

TEST_F(SecurityTest, ASaveFromAnotherSiteIsRefusedAndChangesNothing) {
  const std::string before = config::EncodeConfig(CurrentConfig());
  // One wrong header is enough for a refusal. In the sixth set the centre's own Referer does not
  // make up for a foreign Origin, and in the last its own Origin does not make up for "same-site".
  // The third differs from the real origin only in its scheme.
  const httplib::Headers refused[] = {
      {{"Origin", "http://evil.example"}},
      {{"Origin", "null"}},
      {{"Origin", "https://127.0.0.1:" + Port()}},
      {{"Origin", "http://127.0.0.1:" + Port() + ".evil.example"}},
      {{"Referer", "http://evil.example/page.html"}},
      {{"Origin", "http://evil.example"}, {"Referer", "http://127.0.0.1:" + Port() + "/"}},
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://127.0.0.1:" + Port()}},
  };
  for (const httplib::Headers& headers : refused) {
    // Headers are keyed by name and not kept in the order written, so for a set of two the trace
    // may show either value.
    SCOPED_TRACE(headers.begin()->second);
    auto reply = Send("POST", "/save", headers, R"({"gtp":"/tmp/evil"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, kCrossSite);
  }
  EXPECT_EQ(SavedFile(), "");
  EXPECT_EQ(config::EncodeConfig(CurrentConfig()), before);
}

TEST_F(SecurityTest, AnEngineTestFromAnotherSiteIsRefusedBeforeAnythingStarts) {
  // The script creates this file when it runs, which makes a started engine visible from outside
  // the centre. A GET that starts a program needs the same guard as a save.
  const std::string marker = (dir_ / "started").string();
  const std::string engine = WriteScript("engine", "touch " + marker + "\n");
  for (const httplib::Headers& headers : {httplib::Headers{{"Referer", "http://evil.example/"}},
                                          httplib::Headers{{"Origin", "http://evil.example"}},
                                          httplib::Headers{{"Sec-Fetch-Site", "cross-site"}}}) {
    auto reply = Send("GET", "/test?path=" + engine, headers);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, kCrossSite);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SecurityTest, TheCentresOwnPageAndProgramsMaySaveAndTest) {
  // The empty set is a program's request. Browsers send "none" when the user opens the address
  // directly. A Referer counts by its origin, so the path and query after the port do not matter.
  const httplib::Headers admitted[] = {
      {},
      {{"Origin", OwnOrigin()}},
      {{"Origin", "http://localhost:" + Port()}},
      {{"Referer", OwnOrigin() + "/"}, {"Sec-Fetch-Site", "same-origin"}},
      {{"Referer", "http://localhost:" + Port() + "/?x=1"}},
      {{"Sec-Fetch-Site", "none"}},
  };
  for (const httplib::Headers& headers : admitted) {
    // An empty set has no first element to read, so it gets a label of its own.
    SCOPED_TRACE(headers.empty() ? "no headers" : headers.begin()->second);
    auto save = Send("POST", "/save", headers, R"({"welcome":"hello"})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->body, R"({"code":"success"})");
    // No path is given, so the handler's own complaint about the missing client proves that the
    // request got past the origin check.
    auto test = Send("GET", "/test", headers);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->body, R"({"code":"error","message":"please setting client"})");
  }
}

TEST_F(SecurityTest, RepliesForbidFramingByOtherSites) {
  auto reply = Client().Get("/");
  ASSERT_TRUE(reply);
  // A page framed by another site would still send the centre's own origin and pass the checks
  // above, so framing has to be refused in the reply itself. Both headers are sent because older
  // browsers know only the first.
  EXPECT_EQ(reply->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_EQ(reply->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'");
}

}  // namespace
}  // namespace orvex::controller::testing
