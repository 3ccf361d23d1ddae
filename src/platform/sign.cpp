/*
 * Builds the signed header set for the service API, reading the clock once so that "timestamp" and
 * the hash inside "accesstoken" rest on the same second.
 */
#include <ctime>

#include "config/endpoints.h"
#include "platform/httpclient.h"
#include "utils/md5.h"

namespace orvex::platform {

namespace {

constexpr char kClientName[] = "socket_client";
constexpr char kClientVersion[] = "1000000";

}  // namespace

HeaderSet GenHeaders() {
  const std::string timestamp = std::to_string(std::time(nullptr));
  return HeaderSet{
      {"timestamp", timestamp},
      {"accesstoken", utils::GenMD5(config::ClientSecret + utils::GenMD5(timestamp) + kClientName)},
      {"uuid", kClientName},
      {"version", kClientVersion},
  };
}

}  // namespace orvex::platform
