/*
 * Decides from a request's headers whether the centre answers it. The Host check applies to every
 * request, and the page check only to those that act.
 */
#include "controller/request_guard.h"

#include <algorithm>
#include <cctype>

namespace orvex::controller {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The characters are taken as unsigned because std::tolower is undefined for negative values
  // other than EOF.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsOwnAuthority(std::string_view authority, int port) {
  // The port is part of the comparison: for port 8080, "localhost:8080" matches and plain
  // "localhost" does not.
  const std::string suffix = ":" + std::to_string(port);
  return EqualsIgnoringCase(authority, "127.0.0.1" + suffix) ||
         EqualsIgnoringCase(authority, "localhost" + suffix);
}

// "http://host:port" with nothing after it.
bool IsOwnOrigin(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
  if (origin.size() < kScheme.size() ||
      !EqualsIgnoringCase(origin.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  return IsOwnAuthority(origin.substr(kScheme.size()), port);
}

// The scheme and authority of a URL, without path, query or fragment.
std::string_view OriginOf(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return url;
  size_t end = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, end);
}

bool IsOwnPageRequest(const RequestOrigin& request, int port) {
  if (request.sec_fetch_site && *request.sec_fetch_site != "same-origin" &&
      *request.sec_fetch_site != "none") {
    return false;
  }
  // An Origin header settles the matter alone; Referer is consulted only without one. An Origin of
  // "null" fails for lack of the scheme.
  if (request.origin) return IsOwnOrigin(*request.origin, port);
  if (request.referer) return IsOwnOrigin(OriginOf(*request.referer), port);
  return true;
}

}  // namespace

std::optional<std::string> RefusalReason(const RequestOrigin& request, int port, bool acts) {
  if (!request.host || !IsOwnAuthority(*request.host, port)) {
    return "forbidden: the Host header does not name this configuration centre";
  }
  if (acts && !IsOwnPageRequest(request, port)) {
    return "forbidden: the request does not come from the configuration page";
  }
  return std::nullopt;
}

}  // namespace orvex::controller
