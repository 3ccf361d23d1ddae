// The web centre's "/save" reading on any request, JSON or form.
//
// The input is the request's Content-Type value, a line feed, the request target (whose query
// string may carry form fields), a line feed, and the body. cpp-httplib splits a multipart body
// into parts before the handler runs, so the body's lines also stand for the parts it would hand
// over, each "name:filename:content" (an empty filename marks a form field); the reader uses them
// only when the media type is multipart.
//
// What must hold besides surviving: a password that arrives empty never replaces the stored one,
// and a configuration read from JSON survives being written back and read again (form values may
// hold bytes JSON cannot, so those are left out).

#include "controller/save_request.h"

#include <httplib.h>

#include <string>

#include "config_round_trip.h"
#include "fuzz_target.h"

namespace orvex::fuzz {

namespace {

// The text before the first `separator`, taken off `input` together with the separator; all of
// `input` when there is none.
std::string TakeUntil(std::string_view& input, char separator) {
  const size_t end = input.find(separator);
  const std::string_view piece = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return std::string(piece);
}

httplib::MultipartFormDataMap PartsOf(std::string_view body) {
  httplib::MultipartFormDataMap parts;
  while (!body.empty()) {
    std::string_view line = body.substr(0, body.find('\n'));
    body.remove_prefix(std::min(body.size(), line.size() + 1));
    httplib::MultipartFormData part;
    part.name = TakeUntil(line, ':');
    part.filename = TakeUntil(line, ':');
    part.content = line;
    parts.emplace(part.name, std::move(part));
  }
  return parts;
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  httplib::Request request;
  const std::string type = TakeUntil(input, '\n');
  request.set_header("Content-Type", type);
  request.target = TakeUntil(input, '\n');
  request.body = input;
  request.files = PartsOf(input);

  config::Config config;
  config.User.Password = "stored";
  const utils::Status read = controller::ReadSaveRequest(request, config);
  Require(!config.User.Password.empty(), "an empty password keeps the stored one");
  const bool json = type == "application/json" || type.starts_with("application/json;");
  if (read.ok() && json) RequireConfigRoundTrip(config);
}

}  // namespace orvex::fuzz
