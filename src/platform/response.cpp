/*
 * Decodes the service envelope and implements the readers of HttpResponse. DecodeEnvelope parses
 * the text in two forms, walks the members of the ordered one and hands each, with its dynamic
 * twin, to DecodeMember, which picks the field by name; the first member of a wrong type ends the
 * decoding with its error. The typed getters later convert single entries of Body, so they find
 * nothing until a "Body" member, InterfaceToMap or the caller has filled it. The case-folding
 * comparisons serve both member names and header names.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/envelope.h"
#include "utils/number_text.h"

namespace orvex::platform {

namespace {

using utils::Error;
using utils::Json;
using utils::OrderedJson;

// The cast is needed because tolower is undefined for negative char values.
char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Names the offending value itself, so a bad element inside "Headers" is shown alone and not with
// the whole object.
Error WrongType(std::string_view field, const OrderedJson& value, std::string_view wanted) {
  return Error{fmt::format("cannot decode the {} {} into {}: want {}", value.type_name(),
                           utils::JsonText(value), field, wanted)};
}

// An integer written without fraction or exponent that fits 64 signed bits. The parser keeps
// such numbers as integers (unsigned beyond the signed range) and everything else as doubles.
utils::Status DecodeStatus(const OrderedJson& value, int64_t& status) {
  // Null keeps what the field already holds: 0, or the value of an earlier member such as "status"
  // beside "Status".
  if (value.is_null()) return {};
  // Unsigned is tested first because is_number_integer is true for it as well. So 1200 and -1
  // pass, while 9223372036854775808 is refused instead of wrapping to a negative number, and
  // 1200.0 is refused as a double.
  bool fits =
      value.is_number_unsigned() ? value.get<uint64_t>() <= INT64_MAX : value.is_number_integer();
  if (!fits) return WrongType("Status", value, "a 64-bit integer");
  status = value.get<int64_t>();
  return {};
}

utils::Status DecodeMessage(const OrderedJson& value, std::string& message) {
  if (value.is_null()) return {};
  if (!value.is_string()) return WrongType("Message", value, "a string");
  message = value.get<std::string>();
  return {};
}

utils::Status DecodeBody(const OrderedJson& value, const Json& dynamic, Json& body) {
  // The type is checked on the ordered value, but the dynamic one is stored. Null is stored too
  // and reads as an absent Body.
  if (!value.is_null() && !value.is_object()) return WrongType("Body", value, "an object");
  body = dynamic;
  return {};
}

utils::Status DecodeHeaders(const OrderedJson& value, HeaderFields& headers) {
  const char* kWanted = "an object of lists of strings";
  if (!value.is_null() && !value.is_object()) return WrongType("Headers", value, kWanted);
  // Built aside and moved in at the end, so an error leaves `headers` as it was. A null "Headers"
  // leaves this empty and thereby clears the fields of the HTTP answer.
  HeaderFields decoded;
  if (value.is_object()) {
    for (const auto& [name, values] : value.items()) {
      if (!values.is_null() && !values.is_array()) return WrongType("Headers", values, kWanted);
      auto& list = decoded[name];
      // Names differing only in case share one entry, so the later list replaces the earlier:
      // "X-A": ["1"] followed by "x-a": ["2"] leaves just "2". A null list leaves the name with no
      // values.
      list.clear();
      for (const auto& element : values) {
        if (!element.is_string()) return WrongType("Headers", element, kWanted);
        list.push_back(element.get<std::string>());
      }
    }
  }
  headers = std::move(decoded);
  return {};
}

// Fills the field that `key` names; keys that name no field are ignored. `dynamic` is the same
// member read with every number as a double, as payloads are handed on.
utils::Status DecodeMember(const std::string& key, const OrderedJson& value, const Json& dynamic,
                           HttpResponse& response) {
  if (EqualsIgnoringCase(key, "Status")) return DecodeStatus(value, response.Status);
  if (EqualsIgnoringCase(key, "Message")) return DecodeMessage(value, response.Message);
  if (EqualsIgnoringCase(key, "Result")) {
    response.Result = dynamic;
    return {};
  }
  if (EqualsIgnoringCase(key, "Body")) return DecodeBody(value, dynamic, response.Body);
  if (EqualsIgnoringCase(key, "Headers")) return DecodeHeaders(value, response.Headers);
  return {};
}

// Folds an absent Body, a missing key and a stored null into one null result, which the getters
// treat as no value.
Json BodyEntry(const Json& body, const std::string& key) {
  if (!body.is_object()) return Json();
  auto found = body.find(key);
  return found == body.end() ? Json() : *found;
}

}  // namespace

// Must fold case exactly as EqualsIgnoringCase does, or the map would treat names as distinct that
// the rest of the code holds equal.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The form with both end iterators also compares lengths, so a mere prefix is not equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

utils::Result<HttpResponse> DecodeEnvelope(std::string_view text, HeaderFields headers) {
  // The ordered reading keeps each number as written, which the "Status" rule needs; the dynamic
  // reading of the same text gives the payload members their program-wide form.
  auto ordered = utils::ParseOrdered(text);
  if (!ordered.ok()) return ordered.error();
  const OrderedJson& document = ordered.value();
  if (!document.is_null() && !document.is_object()) {
    return Error{fmt::format("cannot decode {} into the response envelope", document.type_name())};
  }
  HttpResponse response;
  response.Headers = std::move(headers);
  // A null document succeeds with Status 0, no payload and the HTTP header fields.
  if (document.is_null()) return response;
  // The result is taken unchecked, and at(key) below throws for an absent key; both rely on the
  // two parsers accepting the same texts and yielding the same keys.
  const Json dynamic = utils::ParseDynamic(text).value();
  for (const auto& [key, value] : document.items()) {
    utils::Status decoded = DecodeMember(key, value, dynamic.at(key), response);
    if (!decoded.ok()) return decoded.error();
  }
  return response;
}

std::string HttpResponse::GetHeader(std::string_view name) const {
  auto found = Headers.find(name);
  // A name can be present with an empty list when a "Headers" member gave it null or [].
  if (found == Headers.end() || found->second.empty()) return "";
  return found->second.front();
}

std::string HttpResponse::GetString(const std::string& key) const {
  Json value = BodyEntry(Body, key);
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return utils::ShortestGeneral(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Comes before the signed test, which is also true for unsigned values and would turn those
  // above the signed range negative.
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  return utils::JsonText(value);
}

int64_t HttpResponse::GetInt(const std::string& key) const {
  Json value = BodyEntry(Body, key);
  // Unsigned values take the text route so that ParseIntText clamps them: 18446744073709551615
  // gives 9223372036854775807.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  return utils::ParseIntText(GetString(key));
}

double HttpResponse::GetFloat64(const std::string& key) const {
  Json value = BodyEntry(Body, key);
  if (value.is_number_float()) return value.get<double>();
  return utils::ParseFloatText(GetString(key));
}

bool HttpResponse::GetBool(const std::string& key) const {
  Json value = BodyEntry(Body, key);
  if (value.is_boolean()) return value.get<bool>();
  static constexpr std::array<std::string_view, 6> kTrueTexts = {"1",    "t",    "T",
                                                                 "true", "TRUE", "True"};
  // Numbers pass through their text, so 1 is true and 2 is false. The match is exact: "tRUE" is
  // false.
  return std::ranges::find(kTrueTexts, GetString(key)) != kTrueTexts.end();
}

utils::Status HttpResponse::InterfaceToMap() {
  if (!Result.is_object()) return Error{"请求失败"};
  // A copy, so Result stays available and later changes to one do not reach the other.
  Body = Result;
  return {};
}

}  // namespace orvex::platform
