// The centre's routes as a browser or a program meets them over loopback HTTP: the page and its
// static files, redirects, 404s, recovery from a faulty handler, and where it listens.

#include <gmock/gmock.h>

#include <stdexcept>

#include "centre_fixture.h"
#include "utils/log.h"

namespace orvex::controller::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(CentreTest, ServesTheBuiltInPageWhenTheDirectoryHasNone) {
  StartCentre();
  auto client = Client();

  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The fresh working directory holds no index.html, so this compares the built-in copy with its
  // source file byte for byte. The script and the style sheet are held to the same rule.
  EXPECT_EQ(page->body, ReadFile(std::filesystem::path(ORVEX_WEB_DIR) / "index.html"));
  EXPECT_THAT(page->body, HasSubstr("/static/app.js"));

  auto script = client.Get("/static/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script->body, ReadFile(std::filesystem::path(ORVEX_WEB_DIR) / "static" / "app.js"));
  auto style = client.Get("/static/style.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(style->body, ReadFile(std::filesystem::path(ORVEX_WEB_DIR) / "static" / "style.css"));
}

TEST_F(CentreTest, ServesTheDirectorysOwnPageReadOnceAtStart) {
  WriteText(dir_ / "index.html", "<p>my own page</p>");
  WriteText(dir_ / "static" / "mine.css", "p { color: red }");
  StartCentre();
  // Rewriting the file after the start tells a page kept in memory from one read for each request:
  // the old text must still be served.
  WriteText(dir_ / "index.html", "<p>changed after start</p>");
  auto client = Client();

  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "<p>my own page</p>");
  auto style = client.Get("/static/mine.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->status, 200);
  EXPECT_EQ(style->body, "p { color: red }");
  // With the directory's own page and static files in use, the built-in ones do not fill the gaps.
  auto built_in = client.Get("/static/app.js");
  ASSERT_TRUE(built_in);
  EXPECT_EQ(built_in->status, 404);
}

TEST_F(CentreTest, AnIndexThatCannotBeReadStopsTheStart) {
  // A directory with this name exists but cannot be read as a file. The start must then fail
  // instead of falling back to the built-in page.
  std::filesystem::create_directory(dir_ / "index.html");
  WebServerOptions options;
  options.port = 0;
  EXPECT_FALSE(
      WebServer::Start({config_store_, session_, status_board_, games_}, std::move(options)).ok());
}

TEST_F(CentreTest, StaticDirectoriesAreNeverListed) {
  WriteText(dir_ / "index.html", "page");
  WriteText(dir_ / "static" / "sub" / "file.txt", "file");
  WriteText(dir_ / "secret.txt", "outside");
  StartCentre();
  auto client = Client();
  // The file secret.txt lies next to the static directory, and the paths try to reach it with
  // plain and with percent-encoded dots. The last path checks that the static prefix ends at its
  // slash, so /staticsecret.txt is not taken for a static file. A directory gets the same 404 with
  // or without its final slash.
  for (const char* path : {"/static/", "/static/sub/", "/static/sub", "/static/../secret.txt",
                           "/static/%2e%2e/secret.txt", "/staticsecret.txt"}) {
    SCOPED_TRACE(path);
    auto reply = client.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(reply->body, "404 page not found");
  }
}

TEST_F(CentreTest, OtherRequestsAnswer404OrARedirectToTheirRoute) {
  StartCentre();
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* location;
  };
  // A surplus final slash redirects to the route without it, and /static to the form with it. GET
  // is answered with 301 but POST with 307, which tells the client to repeat the method and body,
  // so a save sent to /save/ is not turned into a GET.
  for (Case c : {Case{"GET", "/save", 404, ""}, Case{"POST", "/load", 404, ""},
                 Case{"PUT", "/save", 404, ""}, Case{"DELETE", "/load", 404, ""},
                 Case{"HEAD", "/load", 404, ""}, Case{"POST", "/static/app.js", 404, ""},
                 Case{"GET", "/index.html", 404, ""}, Case{"GET", "/nothing/here", 404, ""},
                 Case{"GET", "/static/", 404, ""},  // the built-in page lists no directory
                 Case{"GET", "/load/", 301, "/load"},
                 Case{"GET", "/test/?path=gnugo", 301, "/test?path=gnugo"},
                 Case{"POST", "/save/", 307, "/save"}, Case{"GET", "/static", 301, "/static/"}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    auto reply = Send(c.method, c.target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // A missing header reads as an empty string, so the rows with an empty location also check
    // that a 404 carries no redirect.
    EXPECT_EQ(reply->get_header_value("Location"), c.location);
    // A reply to HEAD has no body, so the text can be compared only for the other methods.
    if (c.status == 404 && std::string(c.method) != "HEAD") {
      EXPECT_EQ(reply->body, "404 page not found");
    }
  }
}

TEST_F(CentreTest, HeadOfAStaticFileAnswersWithoutBody) {
  StartCentre();
  // Static files accept HEAD, while the table above expects 404 for HEAD on /load.
  auto reply = Client().Head("/static/style.css");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "");
}

TEST_F(CentreTest, ARedirectKeepsTheQueryAsSent) {
  StartCentre();
  const std::string host = "127.0.0.1:" + std::to_string(centre_->Port());
  // Sent raw so that the client library cannot rewrite %20 before it reaches the server.
  // RawExchange reads until the connection ends, so the request asks for it to be closed.
  EXPECT_THAT(RawExchange(centre_->Port(), "GET /test/?path=a%20b HTTP/1.1\r\nHost: " + host +
                                               "\r\nConnection: close\r\n\r\n"),
              HasSubstr("\r\nLocation: /test?path=a%20b\r\n"));
}

TEST_F(CentreTest, AFaultInAHandlerAnswers500AndTheServerGoesOn) {
  // The login must succeed, or the save would not get as far as the LoadGTP hook that throws.
  orvex::testing::LoopbackServer service(LoginReply(1200, "ok"));
  std::string logged;
  // The sink refers to a local string, so it must be taken away again before the test returns.
  utils::LogChannel().Redirect([&logged](std::string_view entry) { logged += entry; });
  SetCurrentConfig(config::Config{});  // no account yet: the save below is a first save
  HandlerSettings settings;
  settings.login_url = service.Url("/login");
  settings.hooks.LoadGTP = [] { throw std::runtime_error("engine exploded"); };
  StartCentre(settings);
  auto client = Client();

  auto faulty =
      client.Post("/save", R"({"user":{"account":"kim","password":"pw"}})", "application/json");
  // A second request after the fault shows that the server still answers.
  auto after = client.Get("/load");
  // Done before the first ASSERT, because a failed ASSERT returns at once and would leave the log
  // channel writing to a string that no longer exists.
  utils::LogChannel().Redirect({});

  ASSERT_TRUE(faulty);
  EXPECT_EQ(faulty->status, 500);
  // The reason for the fault goes to the log, together with the request line, and not to the
  // client.
  EXPECT_EQ(faulty->body, "");
  EXPECT_THAT(logged, HasSubstr("fault recovered:\nPOST /save HTTP/1.1\n"));
  EXPECT_THAT(logged, HasSubstr("engine exploded"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(CentreTest, ListensOnLoopbackOnly) {
  StartCentre();
  EXPECT_EQ(centre_->Address(), "127.0.0.1:" + std::to_string(centre_->Port()));
  httplib::Client other_loopback("127.0.0.2", centre_->Port());
  other_loopback.set_connection_timeout(std::chrono::seconds(5));
  EXPECT_FALSE(other_loopback.Get("/load"));
  EXPECT_TRUE(Client().Get("/load"));
}

TEST_F(CentreTest, ATakenPortFailsTheStartWithTheSystemsReason) {
  StartCentre();
  WebServerOptions options;
  // The first centre keeps running and holds this port, so the second start must fail and return
  // an error that names the address.
  options.port = centre_->Port();
  auto second =
      WebServer::Start({config_store_, session_, status_board_, games_}, std::move(options));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text,
            "listen tcp 127.0.0.1:" + std::to_string(centre_->Port()) + ": Address already in use");
}

}  // namespace
}  // namespace orvex::controller::testing
