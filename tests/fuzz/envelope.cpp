// The service envelope decoder on any answer body, then every typed getter of the envelope's Body
// (before and after InterfaceToMap) and of an InfoMap filled with its Result.
//
// What must hold besides surviving: a text reads back as itself, a number's text reads back to
// the number, a whole number below a million reads as that integer from the envelope, a missing
// key reads as nothing, and header names match in any letter case.

#include "platform/envelope.h"

#include <cctype>
#include <cmath>
#include <string>

#include "fuzz_target.h"
#include "platform/info_map.h"
#include "utils/number_text.h"

namespace orvex::fuzz {

namespace {

using platform::HttpResponse;
using utils::Json;

// A key no decoded object holds: JSON text cannot carry a lone continuation byte.
const std::string kMissingKey = "\x80";

template <typename Getters>
void CheckMissingKey(const Getters& getters) {
  Require(getters.GetString(kMissingKey).empty() && getters.GetInt(kMissingKey) == 0 &&
              getters.GetFloat64(kMissingKey) == 0,
          "a missing key reads as nothing");
}

// The checks both kinds of getters share, for the entry `key` holding `value`.
template <typename Getters>
void CheckEntry(const Getters& getters, const std::string& key, const Json& value) {
  if (value.is_string()) {
    Require(getters.GetString(key) == value.get<std::string>(), "a text reads as itself");
  }
  if (value.is_number_float()) {
    Require(utils::ParseFloatText(getters.GetString(key)) == getters.GetFloat64(key),
            "a number's text reads back to the number");
  }
}

void CheckBody(const HttpResponse& response) {
  CheckMissingKey(response);
  Require(!response.GetBool(kMissingKey), "a missing key reads as false");
  if (!response.Body.is_object()) return;
  for (const auto& [key, value] : response.Body.items()) {
    CheckEntry(response, key, value);
    if (value.is_boolean()) Require(response.GetBool(key) == value.get<bool>(), "a flag is itself");
    if (value.is_number_float()) {
      const double number = value.get<double>();
      if (std::trunc(number) == number && std::abs(number) < 1e6) {
        Require(response.GetInt(key) == static_cast<int64_t>(number),
                "a whole number below a million reads as an integer");
      }
    }
  }
}

void CheckHeaders(const HttpResponse& response) {
  for (const auto& [name, values] : response.Headers) {
    std::string shouted = name;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Require(response.GetHeader(shouted) == response.GetHeader(name),
            "header names match in any letter case");
  }
}

void CheckInfoMap(const Json& result) {
  platform::InfoMap map;
  map.BatchSet(result);
  CheckMissingKey(map);
  if (!result.is_object()) return;
  for (const auto& [key, value] : result.items()) CheckEntry(map, key, value);
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  utils::Result<HttpResponse> response =
      platform::DecodeEnvelope(input, {{"Content-Type", {"application/json"}}});
  if (!response.ok()) return;
  CheckHeaders(*response);
  CheckBody(*response);
  if (response->InterfaceToMap().ok()) CheckBody(*response);
  CheckInfoMap(response->Result);
}

}  // namespace orvex::fuzz
