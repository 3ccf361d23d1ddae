#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "utils/json_text.h"
#include "utils/result.h"

namespace orvex::platform {

/// The program's one way of calling the platform's HTTP endpoints (service API, real-time server,
/// scoring service). Every request carries a JSON body; every answer must be a JSON object in the
/// service's envelope of "Status", "Result" and "Message".
///
/// Transport: one libcurl handle per call, so nothing is shared between calls or tasks; a direct
/// connection whatever proxy the environment names; certificates verified; no compression asked
/// for; up to 10 redirections followed; at most 10 s to connect and 60 s for the whole exchange,
/// so a server that accepts and never answers cannot hold a task for ever.

/// Orders header names without regard to letter case, as HTTP compares them.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

/// Header fields to send: name to value.
using HeaderSet = std::map<std::string, std::string>;

/// Header fields received: name (matched without regard to case) to every value given for it.
using HeaderFields = std::map<std::string, std::vector<std::string>, CaseInsensitiveLess>;

/// A request body, encoded once by the program's one JSON writer. A map (utils::Json) is written
/// with its keys in ascending order, a record (utils::OrderedJson) in the order its members were
/// added. The default body is JSON null, sent as the four bytes `null`.
class JsonBody {
 public:
  JsonBody() = default;
  JsonBody(const utils::Json& value) : text_(utils::JsonText(value)) {}
  JsonBody(const utils::OrderedJson& value) : text_(utils::JsonText(value)) {}

  const std::string& text() const { return text_; }

 private:
  std::string text_ = "null";
};

/// The decoded service envelope of one answer. It belongs to the caller that received it.
struct HttpResponse {
  /// The service's own status code (1200 is success for the account login).
  int64_t Status = 0;
  /// The payload; null when the answer had none. Every JSON number in it is a double.
  utils::Json Result;
  /// The service's message, for example why it refused.
  std::string Message;
  /// The object form of Result: null (absent) until InterfaceToMap or the caller fills it, or a
  /// top-level "Body" member of the answer filled it directly.
  utils::Json Body;
  /// The header fields of the HTTP answer, replaced by a top-level "Headers" member if it had one.
  HeaderFields Headers;

  /// The first value of the header field `name` (any letter case); "" when there is none.
  std::string GetHeader(std::string_view name) const;

  // Typed getters of the entry `key` of Body; a missing key, a null and an absent Body all count
  // as no value. They convert differently from InfoMap's getters.

  /// No value: ""; text: itself; double: shortest exact form, with an exponent when the decimal
  /// exponent is below -4 or at least 6 (1234567 gives "1.234567e+06"); boolean: "true"/"false";
  /// integer: decimal; list or object: a rendering nothing relies on.
  std::string GetString(const std::string& key) const;
  /// Integer: itself; otherwise GetString read as a decimal integer (sign and digits only, else 0,
  /// clamped to the 64-bit range). So 7 gives 7, 7.5 gives 0 and 1234567 gives 0.
  int64_t GetInt(const std::string& key) const;
  /// Double: itself; otherwise GetString read as a floating-point number (else 0).
  double GetFloat64(const std::string& key) const;
  /// Boolean: itself; otherwise whether GetString is "1", "t", "T", "true", "TRUE" or "True".
  bool GetBool(const std::string& key) const;

  /// Makes Result the Body. Fails with "请求失败" when Result is null, and when it is anything but
  /// an object; Body is unchanged then.
  utils::Status InterfaceToMap();
};

/// How a call failed, for callers that tell a passing fault from a refusal.
enum class Failure {
  kNone,        ///< the call succeeded
  kRequest,     ///< the URL, method or a header cannot make a request
  kTransport,   ///< connecting, TLS, sending or receiving failed (time-outs included)
  kHttpStatus,  ///< the server answered with a status other than 200 (see http_status)
  kEnvelope,    ///< the body is not a JSON object of the envelope's types
};

/// One call with its failure described: `response` holds the answer or the error text that Do
/// returns; `failure` and `http_status` say what went wrong.
struct Exchange {
  utils::Result<HttpResponse> response;
  Failure failure = Failure::kNone;
  long http_status = 0;
};

/// Sends one request: `body` as JSON, "Content-Type: application/json;charset=UTF-8", then each
/// entry of `headers`, replacing a field of the same name (any letter case). A status other than
/// 200 fails with "请求失败" followed by the status code; a transport failure with the transport's
/// text; an answer that is not an envelope with the decoder's text.
Exchange Send(std::string_view method, const std::string& url, const JsonBody& body = {},
              const HeaderSet& headers = {});

/// Send, keeping only the response or its error.
utils::Result<HttpResponse> Do(std::string_view method, const std::string& url,
                               const JsonBody& body = {}, const HeaderSet& headers = {});
utils::Result<HttpResponse> Post(const std::string& url, const JsonBody& body,
                                 const HeaderSet& headers = {});
/// A GET; it sends the body null, as the platform's servers expect.
utils::Result<HttpResponse> Get(const std::string& url, const HeaderSet& headers = {});

/// A new signed header set for the service API: "timestamp" (seconds since the Unix epoch, read
/// anew on every call), "accesstoken" (GenMD5 of the client secret, GenMD5 of the timestamp and
/// "socket_client"), "uuid" ("socket_client") and "version" ("1000000").
HeaderSet GenHeaders();

}  // namespace orvex::platform
