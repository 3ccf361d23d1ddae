#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex::controller {

// The centre can change the engine command line and start any program through its engine test,
// so it must answer only the local user: a browser page of another site, or a name that was
// rebound to 127.0.0.1 (DNS rebinding), must not reach it.

/// The headers of a request that say where it comes from; an absent header is empty.
struct RequestOrigin {
  std::optional<std::string> host;
  std::optional<std::string> origin;
  std::optional<std::string> referer;
  std::optional<std::string> sec_fetch_site;
};

/// Why a request is refused; empty when it may go on.
///
/// Every request must name the centre itself in its Host header ("127.0.0.1:<port>" or
/// "localhost:<port>"). A request that changes something or starts a program (`acts` true) must
/// also come from the centre's own page: an Origin, or without one a Referer, must be the centre's
/// origin, and a browser's Sec-Fetch-Site, which a page cannot suppress, must be "same-origin" or
/// "none" (typed by the user). A request without any of these comes from a program, not a page.
std::optional<std::string> RefusalReason(const RequestOrigin& request, int port, bool acts);

}  // namespace orvex::controller
