/*
 * Performs one HTTP exchange per call with libcurl and turns the outcome into an Exchange. Send
 * checks the method and merges the header fields first, so a malformed request fails before a
 * handle exists; it then configures a fresh easy handle and runs it. During the run CollectBody
 * gathers the body into a Transfer on Send's stack, and DecodeEnvelope reads it afterwards. Header
 * list, error buffer, body text and Transfer are only pointed to by the handle, so they must live
 * until curl_easy_perform returns. Do, Post and Get wrap Send and drop the failure kind.
 */
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/envelope.h"

namespace orvex::platform {

namespace {

using utils::Error;

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kRequestTimeoutSeconds = 60;
constexpr long kMaxRedirects = 10;
constexpr char kContentType[] = "application/json;charset=UTF-8";
// libcurl adds these by itself unless told otherwise; the platform's peers never saw them.
constexpr std::string_view kUnwantedDefaults[] = {"Accept", "Expect"};

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderLines = std::unique_ptr<curl_slist, SlistCleanup>;

using Field = std::pair<std::string, std::string>;

// A function-local static runs its initialiser once even when several threads arrive together; the
// later ones wait for it to finish.
void InitCurlOnce() {
  static const CURLcode kInitialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kInitialised;
}

// Accepts the characters HTTP allows in a method or field name. A colon is refused, which also
// keeps a caller's name from looking like the "Name:" marker that MergeFields adds. The cast is
// needed because isalnum is undefined for negative char values.
bool IsToken(std::string_view text) {
  constexpr std::string_view kPunctuation = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kPunctuation.find(c) != kPunctuation.npos;
  });
}

bool IsFieldValue(std::string_view text) {
  // A CR or LF would start a new header line and a NUL would cut the line short at c_str(). The
  // explicit length 3 keeps the NUL in the search set; without it the view would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Our Content-Type, then the caller's fields, each replacing a field of the same name.
utils::Result<std::vector<Field>> MergeFields(const HeaderSet& headers) {
  std::vector<Field> fields = {{"Content-Type", kContentType}};
  // HeaderSet compares names by case, so it can hold both "X-A" and "x-a". They arrive in byte
  // order and each erases its earlier twin, so "x-a" is the one sent.
  for (const auto& [name, value] : headers) {
    if (!IsToken(name) || !IsFieldValue(value)) {
      return Error{fmt::format("invalid header field {}", utils::JsonQuote(name))};
    }
    // Captured by an initializer: clang 14 (the fuzz build) cannot capture a structured binding.
    std::erase_if(fields, [&name = name](const Field& field) {
      return EqualsIgnoringCase(field.first, name);
    });
    fields.emplace_back(name, value);
  }
  for (std::string_view unwanted : kUnwantedDefaults) {
    bool named = std::ranges::any_of(
        fields, [&](const Field& field) { return EqualsIgnoringCase(field.first, unwanted); });
    // A name with a colon and nothing after it keeps libcurl from sending its own field.
    if (!named) fields.emplace_back(std::string(unwanted) + ":", "");
  }
  return fields;
}

// Null means that an allocation failed: MergeFields always leaves at least a Content-Type, so the
// list is never empty on success. For example ("X-A", "1") becomes "X-A: 1", ("X-A", "") becomes
// "X-A;" and ("Accept:", "") stays "Accept:".
HeaderLines ToHeaderLines(const std::vector<Field>& fields) {
  HeaderLines lines;
  for (const auto& [name, value] : fields) {
    // libcurl drops "Name:" but sends "Name;" as a field with an empty value.
    std::string line = name.ends_with(':') ? name
                       : value.empty()     ? name + ";"
                                           : name + ": " + value;
    // The text is copied, so `line` may die with this iteration. On failure the old list is
    // untouched and `lines` still frees it.
    curl_slist* appended = curl_slist_append(lines.get(), line.c_str());
    if (appended == nullptr) return nullptr;
    // Append returns the head of the list, usually the pointer already held. Resetting without
    // releasing first would free the list just extended.
    lines.release();
    lines.reset(appended);
  }
  return lines;
}

// What CollectBody receives through CURLOPT_WRITEDATA. The handle is borrowed; Send's CurlHandle
// owns it.
struct Transfer {
  CURL* handle;
  std::string body;
  // Tells a stop made by CollectBody from a real write error, as libcurl reports both with the
  // same code.
  bool stopped_on_status = false;
};

// Gives 0 when no response has arrived.
long ResponseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// May run many times for one body, each time with size * count bytes that are not NUL-terminated.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (ResponseCode(transfer->handle) != 200) {
    // Only the status matters then; stop instead of reading a body nobody looks at.
    transfer->stopped_on_status = true;
    // Taking fewer bytes than offered makes curl_easy_perform give up with CURLE_WRITE_ERROR.
    return 0;
  }
  transfer->body.append(data, size * count);
  return size * count;
}

// Request -1 selects the last response, so fields of followed redirections are left out. A name
// received twice collects both values in one list, in order of arrival.
HeaderFields ReceivedFields(CURL* handle) {
  HeaderFields fields;
  curl_header* previous = nullptr;
  while (curl_header* field = curl_easy_nextheader(handle, CURLH_HEADER, -1, previous)) {
    fields[field->name].push_back(field->value);
    previous = field;
  }
  return fields;
}

void ConfigureTransport(CURL* handle, char* error_text) {
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals for time-outs, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Other schemes, such as file or ftp, fail with CURLE_UNSUPPORTED_PROTOCOL; the next line holds
  // redirections to the same rule.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // An empty proxy and "*" as the no-proxy list override every *_proxy environment variable.
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host being contacted.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Includes the time spent connecting: after 9 s of connecting, 51 s remain.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
}

void ConfigureRequest(CURL* handle, std::string_view method, const std::string& url,
                      const std::string& body, curl_slist* header_lines) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // An explicit size spares libcurl from measuring the text with strlen.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // Makes the request a POST, so other methods need their name set below. The bytes are not
  // copied, and `body` must stay alive during the transfer; the URL and method name are copied.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  // A POST keeps libcurl's own handling of redirections (303 turns it into a GET); any other
  // method is sent by name with the same body.
  if (method != "POST")
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, std::string(method).c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_lines);
}

// The status stays 0 unless the caller passes one, as Send does for kHttpStatus and kEnvelope.
Exchange Failed(Failure failure, std::string text, long http_status = 0) {
  return Exchange{Error{std::move(text)}, failure, http_status};
}

// The buffer starts empty and may stay so; the general text for the code is used then. A malformed
// URL or refused scheme counts as kRequest, because repeating the same call cannot help.
Exchange TransportFailure(CURLcode code, const char* error_text) {
  std::string text = *error_text != '\0' ? error_text : curl_easy_strerror(code);
  bool unusable_url = code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL;
  return Failed(unusable_url ? Failure::kRequest : Failure::kTransport, std::move(text));
}

}  // namespace

Exchange Send(std::string_view method, const std::string& url, const JsonBody& body,
              const HeaderSet& headers) {
  if (!IsToken(method)) {
    return Failed(Failure::kRequest, fmt::format("invalid method {}", utils::JsonQuote(method)));
  }
  auto fields = MergeFields(headers);
  if (!fields.ok()) return Failed(Failure::kRequest, fields.error().text);
  // Must come before curl_easy_init, which would otherwise do the global set-up itself.
  InitCurlOnce();
  CurlHandle handle(curl_easy_init());
  HeaderLines header_lines = ToHeaderLines(fields.value());
  if (!handle || !header_lines) return Failed(Failure::kRequest, "cannot allocate a request");

  char error_text[CURL_ERROR_SIZE] = "";
  Transfer transfer{handle.get(), "", false};
  ConfigureTransport(handle.get(), error_text);
  ConfigureRequest(handle.get(), method, url, body.text(), header_lines.get());
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(handle.get());
  long status = ResponseCode(handle.get());
  // Tested before the general error check, since a status stop also leaves `code` as an error. A
  // 404 with a body ends in CURLE_WRITE_ERROR and a 204 without one in CURLE_OK; both become
  // kHttpStatus. A connection lost amid a 200 body falls through to kTransport.
  if ((code == CURLE_OK || transfer.stopped_on_status) && status != 200) {
    return Failed(Failure::kHttpStatus, fmt::format("请求失败{}", status), status);
  }
  if (code != CURLE_OK) return TransportFailure(code, error_text);
  auto response = DecodeEnvelope(transfer.body, ReceivedFields(handle.get()));
  if (!response.ok()) return Failed(Failure::kEnvelope, response.error().text, status);
  return Exchange{std::move(response), Failure::kNone, status};
}

utils::Result<HttpResponse> Do(std::string_view method, const std::string& url,
                               const JsonBody& body, const HeaderSet& headers) {
  return Send(method, url, body, headers).response;
}

utils::Result<HttpResponse> Post(const std::string& url, const JsonBody& body,
                                 const HeaderSet& headers) {
  return Do("POST", url, body, headers);
}

utils::Result<HttpResponse> Get(const std::string& url, const HeaderSet& headers) {
  return Do("GET", url, JsonBody(), headers);
}

}  // namespace orvex::platform
