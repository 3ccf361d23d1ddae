#pragma once

#include <string>

namespace orvex::config {

// The service endpoints and the request-signing secret: fixed values of a build, never read
// from the configuration file or the environment.

/// Service API base URL, ending in "/".
extern const std::string BASEAPI;
/// Real-time server URL: scheme and host, no trailing "/".
extern const std::string RTUrl;
/// Scoring service URL.
extern const std::string Score;
/// Account login: BASEAPI + "authorize/byaccount".
extern const std::string APIUrl;
/// Chat comments: BASEAPI + "comment/add".
extern const std::string COMMENTAPI;
/// The account's games: RTUrl + "/api/game.melist/{}/{}" (hall, user id), a fmt format.
extern const std::string MyList;
/// The 10-character secret that enters the "accesstoken" header.
extern const std::string ClientSecret;

}  // namespace orvex::config
