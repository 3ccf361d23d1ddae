/*
 * Defines the endpoints from build macros; BASEAPI and RTUrl must stay above the strings joined
 * from them, because initialization follows the order of definition.
 */
#include "config/endpoints.h"

namespace orvex::config {

const std::string BASEAPI = ORVEX_BASEAPI;
const std::string RTUrl = ORVEX_RTURL;
const std::string Score = ORVEX_SCORE;
const std::string APIUrl = BASEAPI + "authorize/byaccount";
const std::string COMMENTAPI = BASEAPI + "comment/add";
const std::string MyList = RTUrl + "/api/game.melist/{}/{}";
const std::string ClientSecret = ORVEX_CLIENT_SECRET;

}  // namespace orvex::config
