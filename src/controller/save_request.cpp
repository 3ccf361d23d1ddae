/*
 * Turns a save request into changes written straight into a Config. The media type picks the way:
 * JSON goes to the config decoder, a few known formats are refused, and the rest is read as a form
 * through a table in which each field name carries a function that checks and stores its values.
 * The first error ends the read. Nothing is rolled back then, so fields stored before the error
 * keep their new values.
 */
#include "controller/save_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_json.h"

namespace orvex::controller {

namespace {

using config::Config;
using utils::Error;
using utils::Status;

using FormValues = std::vector<std::string>;

/// One form field and how its values fill the configuration.
struct FormField {
  // Matched exactly, upper and lower case included: "matchkey" does not fill "MatchKey".
  std::string_view name;
  // Called with at least one value, so `values.front()` is valid. A field that takes a single
  // value ignores the ones after the first.
  std::function<Status(Config&, const FormValues&)> fill;
};

// The message quotes the submitted value. The form's password never ends up here, because Text
// fields cannot fail.
Error ValueError(std::string_view field, std::string_view value, std::string_view kind) {
  return Error{"form field " + std::string(field) + ": \"" + std::string(value) + "\" is not " +
               std::string(kind)};
}

// Decimal text with an optional sign and nothing around it; empty text reads as 0.
template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  if (text.empty()) {
    number = 0;
    return true;
  }
  // from_chars takes a minus sign but no plus sign; after a plus sign no other sign may follow.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // "+5" goes on as "5", while "+" alone fails. Without the test for '-', "+-5" would go on as
    // "-5" and be read as a negative number.
    if (text.empty() || text.front() == '-') return false;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Both tests are needed: a number too large for the type sets `error`, while "12x" parses as 12
  // without an error and is caught only because `end` stops at the 'x'.
  return error == std::errc() && end == text.data() + text.size();
}

// `select` returns a reference to the member to set, so one template serves every plain text
// field. Any text is accepted, empty text included.
template <typename Select>
FormField Text(std::string_view name, Select select) {
  return {name, [select](Config& config, const FormValues& values) -> Status {
            select(config) = values.front();
            return {};
          }};
}

// A number field held in the configuration as what the number stands for.
template <typename Select, typename Meaning>
FormField IntegerMeaning(std::string_view name, Select select, Meaning meaning) {
  return {name, [name, select, meaning](Config& config, const FormValues& values) -> Status {
            // Parsed into a local first, so a value that fails to parse leaves the setting
            // untouched.
            int64_t number = 0;
            if (!ParseNumber(values.front(), number)) {
              return ValueError(name, values.front(), "a whole number");
            }
            // `meaning` receives any 64-bit number, 0 for an empty field; no range is checked
            // here.
            select(config) = meaning(number);
            return {};
          }};
}

// A number stored as it is: the meaning is the identity function.
template <typename Select>
FormField Integer(std::string_view name, Select select) {
  return IntegerMeaning(name, select, [](int64_t number) { return number; });
}

FormField Section() {
  static constexpr std::string_view kName = "AcceptSection";
  return {kName, [](Config& config, const FormValues& values) -> Status {
            double section = 0;
            // from_chars also reads "inf" and "nan" as doubles, so a successful parse alone does
            // not make the value finite.
            if (!ParseNumber(values.front(), section) || !std::isfinite(section)) {
              return ValueError(kName, values.front(), "a finite number");
            }
            config.Game.AcceptSection = section;
            return {};
          }};
}

FormField MoveDeadlineCap() {
  static constexpr std::string_view kName = "MoveDeadlineCap";
  return {
      kName, [](Config& config, const FormValues& values) -> Status {
        int64_t seconds = 0;
        // Empty text parses as 0 here too, and then has to pass the range check like any typed
        // number.
        if (!ParseNumber(values.front(), seconds) || !config::IsUsableMoveDeadlineCap(seconds)) {
          return ValueError(kName, values.front(),
                            "a whole number " + config::MoveDeadlineCapRange());
        }
        config.MoveDeadlineCap = seconds;
        return {};
      }};
}

FormField OnEngineTimeout() {
  static constexpr std::string_view kName = "OnEngineTimeout";
  return {kName, [](Config& config, const FormValues& values) -> Status {
            std::optional<config::EngineTimeoutAction> action =
                config::EngineTimeoutActionNamed(values.front());
            if (!action) {
              return ValueError(kName, values.front(), config::EngineTimeoutActionChoices());
            }
            config.OnEngineTimeout = *action;
            return {};
          }};
}

FormField BlackList() {
  return {"AcceptBlack", [](Config& config, const FormValues& values) -> Status {
            // Takes all the values, not just the first, and replaces the former list instead of
            // adding to it.
            config.Game.AcceptBlack = values;
            return {};
          }};
}

// Built once, on the first call, and shared by all requests after that. ReadForm goes through it
// from top to bottom, so its order decides which of several bad fields is reported and which
// fields are already stored by then.
const std::vector<FormField>& FormFields() {
  static const std::vector<FormField> kFields = {
      Text("account", [](Config& c) -> std::string& { return c.User.Account; }),
      Text("password", [](Config& c) -> std::string& { return c.User.Password; }),
      IntegerMeaning(
          "auto", [](Config& c) -> bool& { return c.User.Auto; }, config::AutoLoginOfNumber),
      Text("GTPPath", [](Config& c) -> std::string& { return c.GTPPath; }),
      IntegerMeaning(
          "Flag", [](Config& c) -> config::MatchMode& { return c.Game.Flag; },
          config::MatchModeOfNumber),
      Integer("MatchKey", [](Config& c) -> int64_t& { return c.Game.MatchKey; }),
      Section(),
      BlackList(),
      Integer("MainTime", [](Config& c) -> int64_t& { return c.Game.MainTime; }),
      Integer("AcceptHandicap", [](Config& c) -> int64_t& { return c.Game.AcceptHandicap; }),
      Integer("ByoYomiTime", [](Config& c) -> int64_t& { return c.Game.ByoYomiTime; }),
      Text("Welcome", [](Config& c) -> std::string& { return c.Welcome; }),
      MoveDeadlineCap(),
      OnEngineTimeout(),
  };
  return kFields;
}

// "Application/JSON; charset=utf-8" gives "application/json".
std::string MediaType(const httplib::Request& request) {
  // A missing header gives an empty string, which matches no known type and so ends in the form
  // reader.
  std::string type = request.get_header_value("Content-Type");
  // Without a ';' find returns npos, and substr then keeps the whole text.
  type = type.substr(0, type.find(';'));
  std::erase_if(type, [](unsigned char c) { return std::isspace(c); });
  std::ranges::transform(type, type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type;
}

// Expects the lower-case, parameter-free text that MediaType returns. The comparison is exact, so
// a type not listed here goes on to the form reader.
bool IsUnreadableType(std::string_view type) {
  static constexpr std::string_view kUnreadable[] = {
      "application/xml",        "text/xml",
      "application/x-msgpack",  "application/msgpack",
      "application/x-protobuf", "application/x-yaml",
      "application/yaml",       "application/toml",
  };
  return std::ranges::find(kUnreadable, type) != std::end(kUnreadable);
}

// The form's fields: those of the body first, then those of the query string.
httplib::Params FormOf(const httplib::Request& request, std::string_view type) {
  httplib::Params form;
  if (type == "application/x-www-form-urlencoded") {
    httplib::detail::parse_query_text(request.body, form);
  } else if (type == "multipart/form-data") {
    for (const auto& [name, part] : request.files) {
      // A part with a file name is an uploaded file, not a field value, and is skipped.
      if (part.filename.empty()) form.emplace(name, part.content);
    }
  }
  // The query string is read whatever the body's type. With a type that is neither of the two
  // above, it is the only source of fields.
  if (size_t query = request.target.find('?'); query != std::string::npos) {
    httplib::Params from_query;
    httplib::detail::parse_query_text(request.target.substr(query + 1), from_query);
    // A multimap puts a new entry after those with an equal key, so body values stay in front.
    // With MatchKey=5 in the body and MatchKey=7 in the query, the field is set to 5, while
    // AcceptBlack collects the values of both.
    form.insert(from_query.begin(), from_query.end());
  }
  return form;
}

Status ReadForm(const httplib::Params& form, Config& config) {
  for (const FormField& field : FormFields()) {
    auto [first, last] = form.equal_range(std::string(field.name));
    // Skipping absent fields leaves their settings alone and keeps the promise to `fill` that
    // there is a first value. Form fields that are not in the table are never looked at.
    if (first == last) continue;
    FormValues values;
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    if (Status filled = field.fill(config, values); !filled.ok()) return filled;
  }
  return {};
}

Status ReadBody(const httplib::Request& request, Config& config) {
  const std::string type = MediaType(request);
  if (type == "application/json") {
    return config::DecodeConfigInto(request.body, config, config::NullRecord::kIsError);
  }
  if (IsUnreadableType(type)) return Error{"unsupported content type: " + type};
  return ReadForm(FormOf(request, type), config);
}

}  // namespace

Status ReadSaveRequest(const httplib::Request& request, Config& config) {
  // Copied before reading, because the readers overwrite `config` in place.
  const std::string stored_password = config.User.Password;
  Status read = ReadBody(request, config);
  // Runs after a failed read as well, so even then a blank password field does not wipe the stored
  // password.
  if (config.User.Password.empty()) config.User.Password = stored_password;
  return read;
}

}  // namespace orvex::controller
