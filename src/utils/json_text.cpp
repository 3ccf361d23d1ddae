/*
 * Converts JSON values to compact text and text back to values. Writing goes through AppendValue,
 * which recurses into arrays and objects and appends everything to one shared string; string
 * values and object keys both pass through AppendQuoted. Reading goes through ParseStrict, which
 * turns the library's exceptions into Error values; ParseDynamic then rewrites integers as
 * doubles, while ParseOrdered leaves them alone. Writer and parser are templates so that the
 * key-sorted and the insertion-ordered value types share one implementation.
 */
#include "utils/json_text.h"

#include <cmath>

#include "utils/number_text.h"

namespace orvex::utils {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not valid.
size_t ValidUtf8Length(std::string_view text, unsigned* code_point) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must not be empty, since its first byte is read unchecked.
  unsigned lead = byte(0);
  size_t length;
  unsigned code;
  unsigned minimum;
  // Bytes 0x80 to 0xc1 fall through to 0: they are continuation bytes, or leads that could only
  // start an overlong form.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f, minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f, minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 A8 goes 0x2, 0x80, 0x2028.
    code = (code << 6) | (byte(i) & 0x3f);
  }
  // `minimum` rejects overlong forms such as E0 80 80; the other tests reject F4 90 80 80
  // (0x110000) and the surrogates.
  if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  *code_point = code;
  return length;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          AppendUnicodeEscape(out, c);
          break;
        default:
          if (c < 0x20) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    unsigned code = 0;
    size_t length = ValidUtf8Length(text.substr(i), &code);
    if (length == 0) {
      // Only one byte is skipped, so the scan picks up again at the next one: a text cut off after
      // E2 80 gives two replacements.
      out += "\\ufffd";
      ++i;
    } else if (code == 0x2028 || code == 0x2029) {
      AppendUnicodeEscape(out, code);
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

template <typename JsonType>
void AppendValue(std::string& out, const JsonType& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null:
    case Kind::discarded:
    case Kind::binary:
      out += "null";
      break;
    case Kind::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case Kind::number_integer:
      out += std::to_string(value.template get<int64_t>());
      break;
    case Kind::number_unsigned:
      out += std::to_string(value.template get<uint64_t>());
      break;
    case Kind::number_float: {
      double number = value.template get<double>();
      out += std::isfinite(number) ? ShortestJson(number) : "null";
      break;
    }
    case Kind::string:
      AppendQuoted(out, value.template get_ref<const std::string&>());
      break;
    case Kind::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        AppendValue(out, element);
      }
      out += ']';
      break;
    }
    case Kind::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, key);
        out += ':';
        AppendValue(out, member);
      }
      out += '}';
      break;
    }
  }
}

template <typename JsonType>
std::string WriteJson(const JsonType& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

template <typename JsonType>
Result<JsonType> ParseStrict(std::string_view text) {
  // The library skips a byte-order mark silently; the platform's peers treat it as an error.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return Error{"invalid character 'ï' looking for beginning of value"};
  }
  try {
    // Throws on empty text and on anything left after the value. Both value types share the
    // exception class caught below.
    return JsonType::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Error{e.what()};
  }
}

// Works in place through every level; object keys stay as they are. Integers beyond 2^53 may be
// rounded: 9007199254740993 becomes 9007199254740992.
void IntegersToDoubles(Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    value = value.get<double>();
  } else if (value.is_structured()) {
    for (auto& element : value) IntegersToDoubles(element);
  }
}

}  // namespace

std::string JsonText(const Json& value) { return WriteJson(value); }
std::string JsonText(const OrderedJson& value) { return WriteJson(value); }

std::string JsonQuote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

Result<Json> ParseDynamic(std::string_view text) {
  Result<Json> parsed = ParseStrict<Json>(text);
  // value() throws on a Result that holds an Error, so ok() has to be checked first.
  if (parsed.ok()) IntegersToDoubles(parsed.value());
  return parsed;
}

Result<OrderedJson> ParseOrdered(std::string_view text) { return ParseStrict<OrderedJson>(text); }

}  // namespace orvex::utils
