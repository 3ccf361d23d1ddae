// The read-only pages on an address of their own, as a browser, a proxy or Prometheus meets them
// over loopback HTTP: what changes something or shows the configuration is not there, and they
// answer whatever name they are reached by.

#include <gmock/gmock.h>

#include "centre_fixture.h"

namespace orvex::controller::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets a fresh fixture, so each one talks to its own centre, started with the read-only
// pages before the test body runs.
class WatchPagesTest : public CentreTest {
 protected:
  WatchPagesTest() {
    HandlerSettings settings;
    settings.pages = Pages::kReadOnly;
    StartCentre(std::move(settings));
  }
};

TEST_F(WatchPagesTest, ServeTheLivePageStatusMetricsAndGames) {
  const std::pair<const char*, const char*> pages[] = {
      {"/", "text/html; charset=utf-8"},
      {"/status", "application/json; charset=utf-8"},
      {"/metrics", "text/plain; version=0.0.4; charset=utf-8"},
      {"/games", "application/json; charset=utf-8"},
      {"/analyses", "application/json; charset=utf-8"},
      {"/static/live.js", "text/javascript; charset=utf-8"},
      {"/static/review.js", "text/javascript; charset=utf-8"},
  };
  // The trace names the path in a failure message. A missing reply ends the whole test, since the
  // checks after it dereference the reply.
  for (const auto& [target, type] : pages) {
    SCOPED_TRACE(target);
    auto reply = Client().Get(target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), type);
  }
}

TEST_F(WatchPagesTest, ThePageIsMarkedToShowTheLiveViewAlone) {
  // The source page must carry the "centre" marker first; were it reworded there, the check that
  // the served page lacks it would pass without proving anything.
  const std::string centre_page = ReadFile(std::filesystem::path(ORVEX_WEB_DIR) / "index.html");
  ASSERT_THAT(centre_page, HasSubstr(R"(<body data-pages="centre">)"));
  auto reply = Client().Get("/");
  ASSERT_TRUE(reply);
  EXPECT_THAT(reply->body, HasSubstr(R"(<body data-pages="watch">)"));
  EXPECT_THAT(reply->body, Not(HasSubstr(R"(data-pages="centre")")));
}

TEST_F(WatchPagesTest, SaveTestAndLoadAreNotThere) {
  // Requests carry the centre's own origin, so a 404 cannot be put down to a foreign one.
  const std::string own_origin = OwnOrigin();
  // Paths come with and without a trailing slash, as a router may treat them apart. The first
  // query decodes to /bin/sh -c 'touch started', which would leave a file behind if it ran.
  const std::tuple<const char*, const char*, std::string> requests[] = {
      {"POST", "/save", R"({"gtp":"/bin/sh -c 'touch started'","user":{"account":"x"}})"},
      {"POST", "/save/", R"({"gtp":"/bin/sh"})"},
      {"GET", "/test?path=/bin/sh%20-c%20%27touch%20started%27", ""},
      {"GET", "/test/?path=/bin/true", ""},
      {"GET", "/load", ""},
      {"GET", "/load/", ""},
  };
  for (const auto& [method, target, body] : requests) {
    SCOPED_TRACE(target);
    auto reply = Send(method, target, {{"Origin", own_origin}}, body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(reply->body, "404 page not found");
  }
  // A 404 alone would not rule out side effects, so the saved file, the configuration, the marker
  // file and the child processes are checked too; /bin/true, for one, would leave no file.
  EXPECT_EQ(SavedFile(), "");
  EXPECT_EQ(CurrentConfig(), StoredConfig());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "started"));
  EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(WatchPagesTest, AnswerWhateverHostTheyAreReachedBy) {
  for (const char* host : {"bot-1:9101", "192.0.2.7:80", "orvex.example", ""}) {
    SCOPED_TRACE(host);
    auto reply = Send("GET", "/status", {{"Host", host}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
  // This request has no Host header at all, unlike the empty one above, so it is written raw
  // instead of through the HTTP client.
  EXPECT_THAT(RawExchange(centre_->Port(), "GET /metrics HTTP/1.0\r\n\r\n"),
              HasSubstr("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace orvex::controller::testing
