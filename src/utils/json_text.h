#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "utils/result.h"

namespace orvex::utils {

/// A dynamic value: null, boolean, number, text, list or object. Objects keep their members in
/// ascending order of key, which is the order in which maps are written.
using Json = nlohmann::json;

/// The same for records, whose members are written in the order they were added (declaration
/// order of the record's fields).
using OrderedJson = nlohmann::ordered_json;

/// The payload of a real-time event; written with its members in ascending order of key.
using Message = Json;

/// The one JSON text writer of the program, used wherever JSON leaves it (configuration file,
/// HTTP bodies, real-time payloads). Compact; quotation mark, backslash and control characters
/// escaped, and so are <, >, &, U+2028 and U+2029; invalid UTF-8 written as \ufffd; integers in
/// decimal; doubles in their shortest exact form (see ShortestJson). A NaN or infinity, which
/// JSON cannot hold, is written as null.
std::string JsonText(const Json& value);
std::string JsonText(const OrderedJson& value);

/// Only the string part of the writer: `text` quoted and escaped as above.
std::string JsonQuote(std::string_view text);

/// Reads text that holds exactly one JSON value, optionally surrounded by white space. Every
/// number becomes a double, as the platform's payloads are read. A byte-order mark, an empty text
/// or anything after the value is an error.
Result<Json> ParseDynamic(std::string_view text);

/// The same, keeping members in the order of the text and numbers as written (integers stay
/// integers), for decoders that need to check the written form of a number.
Result<OrderedJson> ParseOrdered(std::string_view text);

}  // namespace orvex::utils
