/*
 * Runs the HTTP client against servers on the loopback interface and checks both what it puts on
 * the wire and how it reads the reply. Get and Post give just the response, while Send gives an
 * Exchange that also tells the kind of failure and the HTTP status. Raw recorders serve where the
 * exact bytes of a request matter, LoopbackServer where handlers and request counts do. The later
 * tests work without a server on HttpResponse's getters and on the signed headers, and the last
 * one returns to the network with TLS.
 */
#include "platform/httpclient.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "config/endpoints.h"
#include "loopback_server.h"

namespace orvex::platform {
namespace {

using orvex::testing::LoopbackServer;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using utils::Json;

// A reply that decodes without error, so tests of other layers do not fail because of the body.
constexpr char kEnvelope[] = R"({"Status":1200,"Result":5,"Message":"ok"})";

// The usertoken header lets a test tell the server's header fields from those it sent itself.
void AnswerEnvelope(const httplib::Request&, httplib::Response& response) {
  response.set_header("usertoken", "from-server");
  response.set_content(kEnvelope, "application/json");
}

// A complete response for the recorder. The length is worked out from the envelope, so that
// changing the envelope cannot leave the client waiting for bytes or cutting the body short.
const std::string kRawAnswer = fmt::format(
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
    "Connection: close\r\n\r\n{}",
    std::string_view(kEnvelope).size(), kEnvelope);

// A request as it crossed the wire: its first line, its header lines and its body.
struct RawRequest {
  std::string line;
  std::vector<std::string> fields;
  std::string body;
};

// Cuts at the first empty line: what precedes it is the head, what follows the four bytes is the
// body. Without an empty line the whole text is taken as the head and the body stays empty.
RawRequest Split(const std::string& raw) {
  RawRequest request;
  size_t head_end = raw.find("\r\n\r\n");
  std::string head = raw.substr(0, head_end);
  request.body = head_end == std::string::npos ? "" : raw.substr(head_end + 4);
  size_t start = 0;
  for (size_t end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2) {
    (request.line.empty() ? request.line : request.fields.emplace_back()) =
        head.substr(start, end - start);
  }
  // The head was cut before its last line break, so the loop leaves the last field over. For "GET
  // / HTTP/1.1\r\nA: 1" the loop takes the request line and this adds "A: 1".
  request.fields.push_back(head.substr(start));
  return request;
}

// The port differs from run to run, so the expected field is taken from the recorder's own URL by
// dropping everything up to the two slashes.
std::string HostField(const orvex::testing::RawRequestRecorder& recorder) {
  std::string url = recorder.Url("");
  return "Host: " + url.substr(url.find("//") + 2);
}

TEST(HttpClient, GetSendsTheBodyNullAsJson) {
  orvex::testing::RawRequestRecorder recorder(kRawAnswer);
  auto response = Get(recorder.Url("/api/game.melist/1/815"));
  ASSERT_TRUE(response.ok()) << response.error().text;

  // Request() hands over what the recorder received, so it is read after the exchange is done.
  RawRequest request = Split(recorder.Request());
  EXPECT_EQ(request.line, "GET /api/game.melist/1/815 HTTP/1.1");
  // Nothing else: no Accept, Accept-Encoding, Expect or User-Agent of the library's own.
  EXPECT_THAT(request.fields, UnorderedElementsAre(HostField(recorder),
                                                   "Content-Type: application/json;charset=UTF-8",
                                                   "Content-Length: 4"));
  // A GET without a body argument still sends the four letters of JSON null, which is where the
  // Content-Length of 4 comes from.
  EXPECT_EQ(request.body, "null");
}

TEST(HttpClient, PostWritesMapsInKeyOrderAndRecordsInMemberOrder) {
  orvex::testing::RawRequestRecorder map_recorder(kRawAnswer);
  // The password is given before the account, and the body must have them the other way round.
  ASSERT_TRUE(
      Post(map_recorder.Url("/login"), Json{{"password", "<p&q>"}, {"account", "al"}}).ok());
  RawRequest map_request = Split(map_recorder.Request());
  EXPECT_EQ(map_request.line, "POST /login HTTP/1.1");
  // Angle brackets and ampersands are written as escapes. The length sent has to count these: the
  // body is 50 bytes long, where the plain characters would make 35.
  EXPECT_EQ(map_request.body, R"({"account":"al","password":"\u003cp\u0026q\u003e"})");
  EXPECT_THAT(map_request.fields,
              Contains("Content-Length: " + std::to_string(map_request.body.size())));

  orvex::testing::RawRequestRecorder record_recorder(kRawAnswer);
  // An ordered object keeps type, id, hand as listed; sorted keys would put hand first.
  utils::OrderedJson comment = {{"type", 7}, {"id", "1_2"}, {"hand", 5}};
  ASSERT_TRUE(Post(record_recorder.Url("/comment"), comment).ok());
  EXPECT_EQ(Split(record_recorder.Request()).body, R"({"type":7,"id":"1_2","hand":5})");
}

TEST(HttpClient, CallerHeadersReplaceOursWithoutRegardToCase) {
  orvex::testing::RawRequestRecorder recorder(kRawAnswer);
  // The lower-case content-type must take the place of the client's own field, not join it, and
  // keep the caller's spelling. A field with an empty value is still sent.
  HeaderSet headers = {{"content-type", "text/plain"}, {"usertoken", "t-1"}, {"X-Empty", ""}};
  ASSERT_TRUE(Post(recorder.Url("/comment/add"), Json::object(), headers).ok());

  // The match is exact in number, so a second content type field would fail it. The length of 2 is
  // that of "{}".
  EXPECT_THAT(Split(recorder.Request()).fields,
              UnorderedElementsAre(HostField(recorder), "content-type: text/plain",
                                   "usertoken: t-1", "X-Empty:", "Content-Length: 2"));
}

TEST(HttpClient, UnsendableRequestsFailBeforeAnyTraffic) {
  // Declared before the table, because the requests are made while the table is being built and
  // need the server's URL.
  LoopbackServer server(AnswerEnvelope);
  struct Case {
    const char* name;
    Exchange exchange;
    const char* error_part;
  };
  const Case cases[] = {
      {"method with a space", Send("GE T", server.Url("/")), "invalid method"},
      {"empty method", Send("", server.Url("/")), "invalid method"},
      {"header value with a line break",
       Send("POST", server.Url("/"), {}, {{"usertoken", "a\r\nX-Injected: 1"}}),
       "invalid header field"},
      {"header name with a colon", Send("POST", server.Url("/"), {}, {{"a:b", "1"}}),
       "invalid header field"},
      {"not a URL", Send("GET", "no scheme here"), ""},
      {"not an HTTP URL", Send("GET", "file:///etc/passwd"), ""},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.exchange.response.ok()) << c.name;
    EXPECT_EQ(c.exchange.failure, Failure::kRequest) << c.name;
    EXPECT_THAT(c.exchange.response.error().text, HasSubstr(c.error_part)) << c.name;
    // Needed beside the substring check, which accepts any text where a case names no part.
    EXPECT_FALSE(c.exchange.response.error().text.empty()) << c.name;
  }
  // Four of the cases aim at this server, so an empty list proves that they were refused before
  // being sent.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClient, StatusOtherThan200FailsWithItsCode) {
  LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
    // The path carries the wanted status: "/404" gives 404. The body set is a good envelope, so it
    // is the status that must cause the failure.
    response.status = std::stoi(request.path.substr(1));
    response.set_content(kEnvelope, "application/json");
  });
  // 201 and 204 are successes in HTTP, yet the client accepts 200 only.
  for (int status : {201, 204, 304, 404, 500, 503}) {
    Exchange exchange = Send("POST", server.Url("/" + std::to_string(status)));
    ASSERT_FALSE(exchange.response.ok()) << status;
    EXPECT_EQ(exchange.response.error().text, "请求失败" + std::to_string(status));
    EXPECT_EQ(exchange.failure, Failure::kHttpStatus);
    EXPECT_EQ(exchange.http_status, status);
  }
}

// "/hop/N" redirects to "/hop/N-1" until "/hop/0", which answers.
void AnswerAfterHops(const httplib::Request& request, httplib::Response& response) {
  // Skips the five characters of "/hop/", so "/hop/10" gives 10.
  int hops_left = std::stoi(request.path.substr(5));
  if (hops_left > 0) {
    response.set_redirect("/hop/" + std::to_string(hops_left - 1));
  } else {
    AnswerEnvelope(request, response);
  }
}

TEST(HttpClient, FollowsTenRedirectionsButNotEleven) {
  LoopbackServer server(AnswerAfterHops);
  auto followed = Get(server.Url("/hop/10"));
  ASSERT_TRUE(followed.ok()) << followed.error().text;
  EXPECT_EQ(followed->Status, 1200);
  // Ten redirections and the final answer make eleven requests.
  EXPECT_EQ(server.Requests().size(), 11u);

  // Send is used here because Get would not tell the kind of failure.
  Exchange too_many = Send("GET", server.Url("/hop/11"));
  ASSERT_FALSE(too_many.response.ok());
  EXPECT_THAT(too_many.response.error().text, HasSubstr("redirect"));
  EXPECT_EQ(too_many.failure, Failure::kTransport);
  // The paths from "/hop/11" down to "/hop/1" add eleven requests to the first eleven. The last of
  // them redirects to "/hop/0", which would be the 23rd.
  EXPECT_EQ(server.Requests().size(), 22u) << "the eleventh redirection is not followed";
}

// Points the usual proxy variables at a port other than the test server's for the length of one
// test. The environment belongs to the whole process, so they are removed again before other tests
// run.
class ProxyEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 replaces a value that is already set.
    for (const char* name : kNames) setenv(name, "http://127.0.0.1:9", 1);
  }
  void TearDown() override {
    for (const char* name : kNames) unsetenv(name);
  }
  static constexpr const char* kNames[] = {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
};

TEST_F(ProxyEnvironment, IsIgnored) {
  LoopbackServer server(AnswerEnvelope);
  auto response = Get(server.Url("/direct"));
  ASSERT_TRUE(response.ok()) << response.error().text;
  // A request sent through the proxy would not have reached this server directly; the count shows
  // that it arrived, and once.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, RefusedConnectionIsATransportFailure) {
  int port = orvex::testing::UnusedLoopbackPort();
  // No server is started on this port, so the connection itself fails and there is no HTTP status
  // to judge.
  Exchange exchange = Send("POST", "http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_FALSE(exchange.response.ok());
  EXPECT_EQ(exchange.failure, Failure::kTransport);
  EXPECT_FALSE(exchange.response.error().text.empty());
}

// The members after ok have defaults, since a case that must fail has no decoded values to
// compare.
struct EnvelopeCase {
  const char* name;
  const char* reply;
  bool ok;
  int64_t status = 0;
  Json result = nullptr;
  std::string message = "";
};

// The server answers with the text that the request carries as a JSON string.
void AnswerWithRequestedText(const httplib::Request& request, httplib::Response& response) {
  response.set_header("usertoken", "from-server");
  // Wrapping the reply in a JSON string lets one server serve all the cases, and broken JSON or
  // odd bytes reach the client unchanged after one round of decoding.
  response.set_content(Json::parse(request.body).get<std::string>(), "application/json");
}

TEST(HttpClient, DecodesOnlyTheServiceEnvelope) {
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  // Keys match in any case and missing or null members keep their defaults. The status must be
  // written as a plain integer: 1200.0 and 12e2 are refused although their values are whole, and
  // 9223372036854775808 is one more than 64 signed bits hold. Numbers inside the result become
  // doubles, so 5 is expected as 5.0.
  const EnvelopeCase cases[] = {
      {"capitalised keys", R"({"Status":1200,"Result":5,"Message":"ok"})", true, 1200, 5.0, "ok"},
      {"lower-case keys", R"({"status":1200,"result":5,"message":"ok"})", true, 1200, 5.0, "ok"},
      {"mixed-case keys", R"({"sTaTuS":3,"RESULT":"x"})", true, 3, "x", ""},
      {"null document", "null", true, 0, nullptr, ""},
      {"white space around", " \n{\"Status\":7}\t", true, 7, nullptr, ""},
      {"null members", R"({"Status":null,"Result":null,"Message":null})", true, 0, nullptr, ""},
      {"unknown keys ignored", R"({"Status":1,"extra":[1,2],"code":"x"})", true, 1, nullptr, ""},
      {"smallest status", R"({"Status":-9223372036854775808})", true, kMin, nullptr, ""},
      {"result numbers as doubles", R"({"Result":{"a":[1,2.5],"b":true}})", true, 0,
       Json{{"a", {1.0, 2.5}}, {"b", true}}, ""},
      {"empty body", "", false},
      {"HTML page", "<html><body>busy</body></html>", false},
      {"array", R"([{"Status":1200}])", false},
      {"text after the object", R"({"Status":1200} x)", false},
      {"two objects", R"({"Status":1200}{})", false},
      {"byte-order mark", "\xEF\xBB\xBF{\"Status\":1200}", false},
      {"status as text", R"({"Status":"1200"})", false},
      {"status with fraction", R"({"Status":1200.0})", false},
      {"status with exponent", R"({"Status":12e2})", false},
      {"status beyond 64 bits", R"({"Status":9223372036854775808})", false},
      {"status boolean", R"({"status":true})", false},
      {"message number", R"({"Status":1200,"Message":5})", false},
      {"message object", R"({"message":{}})", false},
  };
  LoopbackServer server(AnswerWithRequestedText);
  for (const EnvelopeCase& c : cases) {
    auto response = Post(server.Url("/reply"), Json(c.reply));
    ASSERT_EQ(response.ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(response.error().text.empty()) << c.name;
      // The remaining checks read the response, which a failed case does not have.
      continue;
    }
    EXPECT_EQ(response->Status, c.status) << c.name;
    EXPECT_EQ(response->Result, c.result) << c.name;
    EXPECT_EQ(response->Message, c.message) << c.name;
    // Body is filled from its own key in the envelope, not from the raw reply.
    EXPECT_TRUE(response->Body.is_null()) << c.name;
    EXPECT_EQ(response->GetHeader("usertoken"), "from-server") << c.name;
  }
}

TEST(HttpClient, DecodingErrorNamesTheField) {
  LoopbackServer server(AnswerWithRequestedText);
  // The text is passed as one JSON string, which the server unwraps and sends back as the reply.
  Exchange exchange = Send("POST", server.Url("/reply"), Json(R"({"Status":"1200"})"));
  ASSERT_FALSE(exchange.response.ok());
  EXPECT_EQ(exchange.failure, Failure::kEnvelope);
  EXPECT_THAT(exchange.response.error().text, HasSubstr("Status"));
}

TEST(HttpClient, BodyAndHeadersKeysFillTheirFields) {
  LoopbackServer server(AnswerWithRequestedText);
  // The reply's own keys for the body and the headers are matched without regard to case too.
  auto body = Post(server.Url("/reply"), Json(R"({"BODY":{"cn":3.5,"n":2},"Result":1})"));
  ASSERT_TRUE(body.ok()) << body.error().text;
  EXPECT_EQ(body->Body, (Json{{"cn", 3.5}, {"n", 2.0}}));
  EXPECT_EQ(body->GetFloat64("cn"), 3.5);

  auto headers = Post(server.Url("/reply"), Json(R"({"headers":{"X-A":["1","2"],"x-b":[]}})"));
  // A name may hold a list of values; the lookup gives the first, and an empty list behaves like a
  // missing name.
  ASSERT_TRUE(headers.ok()) << headers.error().text;
  EXPECT_EQ(headers->GetHeader("x-a"), "1");
  EXPECT_EQ(headers->GetHeader("X-B"), "");
  EXPECT_EQ(headers->GetHeader("usertoken"), "") << "the received fields are replaced";

  // The body has to be an object, and the headers an object whose values are lists of strings; a
  // bare string or a number in a list fails the whole reply.
  for (const char* reply : {R"({"Body":5})", R"({"Body":[1]})", R"({"Headers":{"X":"1"}})",
                            R"({"Headers":{"X":[1]}})", R"({"Headers":[]})"}) {
    EXPECT_FALSE(Post(server.Url("/reply"), Json(reply)).ok()) << reply;
  }
}

TEST(HttpResponse, GetHeaderMatchesNamesWithoutRegardToCase) {
  LoopbackServer server([](const httplib::Request&, httplib::Response& response) {
    response.set_header("UserToken", "abc");
    // Two spellings of one name count as the same field, and the lookup gives the value that was
    // set first.
    response.set_header("X-Twice", "first");
    response.set_header("x-twice", "second");
    response.set_content("{}", "application/json");
  });
  auto response = Post(server.Url("/"), Json::object());
  ASSERT_TRUE(response.ok()) << response.error().text;
  EXPECT_EQ(response->GetHeader("usertoken"), "abc");
  EXPECT_EQ(response->GetHeader("USERTOKEN"), "abc");
  EXPECT_EQ(response->GetHeader("X-TWICE"), "first");
  EXPECT_EQ(response->GetHeader("missing"), "");
}

// One stored value and what each of the four getters must make of it.
struct GetterCase {
  const char* name;
  Json value;
  std::string as_string;
  int64_t as_int;
  double as_double;
  bool as_bool;
};

TEST(HttpResponse, TypedGettersConvertAsTheServiceClientDoes) {
  const double kInf = std::numeric_limits<double>::infinity();
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  // Integers and truth values follow the text form, not the number: 7.5 gives 0 rather than 7, and
  // 1234567.0 reads as "1.234567e+06" and so gives 0 as well. A digit string too large for 64 bits
  // stops at the maximum. True comes from 1, true, "T" and "True", but not from "yes" or "tRUE".
  const GetterCase cases[] = {
      {"null", nullptr, "", 0, 0, false},
      {"fraction", 3.5, "3.5", 0, 3.5, false},
      {"whole", 7.0, "7", 7, 7, false},
      {"half", 7.5, "7.5", 0, 7.5, false},
      {"status-sized", 1200.0, "1200", 1200, 1200, false},
      {"below a million", 999999.0, "999999", 999999, 999999, false},
      {"a million and more", 1234567.0, "1.234567e+06", 0, 1234567, false},
      {"small", 0.00001, "1e-05", 0, 0.00001, false},
      {"negative", -2.0, "-2", -2, -2, false},
      {"one", 1.0, "1", 1, 1, true},
      {"zero", 0.0, "0", 0, 0, false},
      {"true", true, "true", 0, 0, true},
      {"false", false, "false", 0, 0, false},
      {"integer", int64_t{42}, "42", 42, 42, false},
      {"text number", "3.5", "3.5", 0, 3.5, false},
      {"text integer", "-815", "-815", -815, -815, false},
      {"text huge", "99999999999999999999", "99999999999999999999", kMax, 1e20, false},
      {"text T", "T", "T", 0, 0, true},
      {"text True", "True", "True", 0, 0, true},
      {"text yes", "yes", "yes", 0, 0, false},
      {"text tRUE", "tRUE", "tRUE", 0, 0, false},
      {"text infinity", "-Inf", "-Inf", 0, -kInf, false},
      {"text overflow", "1e999", "1e999", 0, kInf, false},
  };
  for (const GetterCase& c : cases) {
    HttpResponse response;
    // The getters look in Body, so the value is placed there directly and no request is needed.
    response.Body = Json{{"k", c.value}};
    EXPECT_EQ(response.GetString("k"), c.as_string) << c.name;
    EXPECT_EQ(response.GetInt("k"), c.as_int) << c.name;
    EXPECT_EQ(response.GetFloat64("k"), c.as_double) << c.name;
    EXPECT_EQ(response.GetBool("k"), c.as_bool) << c.name;
  }
}

TEST(HttpResponse, GettersOfAnAbsentBodyGiveNoValue) {
  // Body is not set here, so the getters must cope with a document that is no object.
  HttpResponse response;
  EXPECT_EQ(response.GetString("k"), "");
  EXPECT_EQ(response.GetInt("k"), 0);
  EXPECT_EQ(response.GetFloat64("k"), 0);
  EXPECT_FALSE(response.GetBool("k"));
}

TEST(HttpResponse, InterfaceToMapAcceptsOnlyAnObjectResult) {
  HttpResponse response;
  response.Result = Json{{"id", 3.0}};
  ASSERT_TRUE(response.InterfaceToMap().ok());
  // GetInt finds the id only because the call before it moved the result's members into Body.
  EXPECT_EQ(response.GetInt("id"), 3);

  for (const Json& result : {Json(), Json(5.0), Json("x"), Json::array({1.0})}) {
    HttpResponse other;
    other.Result = result;
    // Set beforehand to show that a refused result leaves the earlier body untouched.
    other.Body = Json{{"kept", true}};
    utils::Status status = other.InterfaceToMap();
    ASSERT_FALSE(status.ok()) << result;
    EXPECT_EQ(status.error().text, "请求失败");
    EXPECT_EQ(other.Body, (Json{{"kept", true}})) << result;
  }
}

// Works out the digest with OpenSSL directly, so the expected token does not depend on the hashing
// code under test.
std::string IndependentMd5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  // Two digits for each byte, so that 10 becomes "0a" and the 16 bytes of MD5 give 32 characters.
  for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

TEST(GenHeaders, SignsTheCurrentSecond) {
  // The clock is read on both sides of the call, and the timestamp has to lie between the two
  // readings, which holds even if the second changes in between.
  std::time_t before = std::time(nullptr);
  HeaderSet headers = GenHeaders();
  std::time_t after = std::time(nullptr);

  ASSERT_EQ(headers.size(), 4u);
  const std::string& timestamp = headers["timestamp"];
  ASSERT_FALSE(timestamp.empty());
  EXPECT_NE(timestamp[0], '0');
  std::time_t seconds = std::stoll(timestamp);
  // Converting back must give the same text, which rules out signs, spaces and trailing characters
  // that the conversion to a number would let pass.
  EXPECT_EQ(std::to_string(seconds), timestamp);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  // The timestamp is hashed first, and its hex text then goes between the secret and the client
  // name for the outer hash. The timestamp is taken from the headers themselves, so the token must
  // belong to the second that is sent.
  EXPECT_EQ(headers["accesstoken"],
            IndependentMd5(config::ClientSecret + IndependentMd5(timestamp) + "socket_client"));
  EXPECT_EQ(headers["uuid"], "socket_client");
  EXPECT_EQ(headers["version"], "1000000");
}

TEST(GenHeaders, SetsMadeInOneSecondAreEqual) {
  // A pair may straddle a second boundary; a few tries find one that does not.
  for (int attempt = 0; attempt < 5; ++attempt) {
    HeaderSet first = GenHeaders();
    HeaderSet second = GenHeaders();
    // The timestamp enters the token, so sets from different seconds differ rightly and say
    // nothing here.
    if (first["timestamp"] != second["timestamp"]) continue;
    EXPECT_EQ(first, second);
    return;
  }
  FAIL() << "no two header sets within one second";
}

// A certificate for 127.0.0.1 signed by its own key, so only the trust check can refuse it.
struct SelfSignedCertificate {
  SelfSignedCertificate() {
    key = EVP_EC_gen("P-256");
    certificate = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extension added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to an hour ahead, so that the dates give no reason for refusal.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with the signature by its own key makes
    // the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    // Clients check an IP address against this extension, so with it the host matches.
    X509_EXTENSION* alt_name =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, alt_name, -1);
    // The certificate holds its own copy of the extension, so this one is freed here.
    X509_EXTENSION_free(alt_name);
    // Signing comes last because the signature covers the fields set above.
    X509_sign(certificate, key, EVP_sha256());
  }
  ~SelfSignedCertificate() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  // Both are owned by this object and freed in its destructor.
  EVP_PKEY* key;
  X509* certificate;
};

TEST(HttpClient, RefusesASelfSignedCertificate) {
  // Declared before the server, so it is destroyed after it.
  SelfSignedCertificate credentials;
  auto tls = std::make_unique<httplib::SSLServer>(credentials.certificate, credentials.key);
  // Makes sure that the server accepted the key and certificate; otherwise the failure below could
  // have another cause.
  ASSERT_TRUE(tls->is_valid());
  LoopbackServer server(AnswerEnvelope, std::move(tls), "https");

  Exchange exchange = Send("POST", server.Url("/authorize/byaccount"), Json::object());
  ASSERT_FALSE(exchange.response.ok());
  EXPECT_EQ(exchange.failure, Failure::kTransport);
  // Tells a failed trust check from a connection that failed for some other reason.
  EXPECT_THAT(exchange.response.error().text, HasSubstr("certificate"));
  // The client gives up during the handshake, so the account request does not reach the handler.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace orvex::platform
