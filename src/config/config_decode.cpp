/*
 * Turns JSON text into a Config through tables that pair each key with a decoder for its field.
 * DecodeConfigInto parses the text and builds the root table; DecodeObject then walks the members
 * in order and hands each known one to its decoder, along with the dotted path used in errors.
 * Nested records repeat this with tables of their own. Decoders hold references and write straight
 * into the fields, so the target must outlive them. The first mismatch ends the walk, and fields
 * decoded before it keep their new values.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "config/config_json.h"
#include "utils/json_text.h"

namespace orvex::config {

namespace {

using utils::Error;
using utils::OrderedJson;
using utils::Status;

using Decoder = std::function<Status(const OrderedJson& value, const std::string& where)>;

// The key must be lower case: MatchField folds only the key from the text, so a capital here would
// never match.
struct FieldDecoder {
  std::string_view key;
  Decoder decode;
};

// All numbers count as one kind, so 1.5 in an integer field is reported as a "number" that does
// not fit "int64".
std::string KindName(const OrderedJson& value) {
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "bool";
  if (value.is_array()) return "array";
  return "object";
}

Error TypeError(const OrderedJson& value, const std::string& where, std::string_view type) {
  return Error{"json: cannot unmarshal " + KindName(value) + " into config field " + where +
               " of type " + std::string(type)};
}

// Letter case is ignored the Unicode way: besides ASCII, the long s (U+017F) and the Kelvin sign
// (U+212A) fold to the ASCII letters s and k.
std::string FoldKey(std::string_view key) {
  std::string folded;
  // Bytes other than the two special sequences and ASCII capitals are copied unchanged, so "GAME"
  // becomes "game" while any other non-ASCII letter keeps its case.
  for (size_t i = 0; i < key.size(); ++i) {
    std::string_view rest = key.substr(i);
    if (rest.starts_with("\xC5\xBF")) {
      // The long s takes two bytes: this skips one and the loop's own step skips the other. The
      // Kelvin sign below takes three, hence 2.
      folded += 's', i += 1;
    } else if (rest.starts_with("\xE2\x84\xAA")) {
      folded += 'k', i += 2;
    } else {
      char c = key[i];
      folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return folded;
}

// Field keys are written in lower case, so a key matches its field exactly or ignoring case
// exactly when its folded form equals the field key.
const FieldDecoder* MatchField(std::span<const FieldDecoder> fields, std::string_view key) {
  // The returned pointer leads into the caller's table and is valid only as long as that table.
  const std::string folded = FoldKey(key);
  for (const auto& field : fields) {
    if (field.key == folded) return &field;
  }
  return nullptr;
}

Error ValueError(const OrderedJson& value, const std::string& where, const std::string& wanted) {
  return Error{"json: invalid value " + utils::JsonText(value) + " for config field " + where +
               ": want " + wanted};
}

// KindName has no word for null, so a refused null record gets its own message.
Error NullRecordError(const std::string& where) {
  return Error{"json: cannot unmarshal null into config field " + where + " of type object"};
}

// The root has an empty path, so top-level keys get no leading dot: "" and "game" give "game",
// then "game" and "mode" give "game.mode".
std::string Join(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

// Decodes the members of an object into the record the fields write to; a null keeps the record.
Status DecodeObject(const OrderedJson& value, const std::string& where,
                    std::span<const FieldDecoder> fields) {
  // This must come before the type check, which would refuse a null.
  if (value.is_null()) return {};
  if (!value.is_object()) return TypeError(value, where.empty() ? "(root)" : where, "object");
  for (const auto& [key, member] : value.items()) {
    const FieldDecoder* field = MatchField(fields, key);
    // An unknown key is skipped together with its value, whatever type that has.
    if (field == nullptr) continue;
    // The path is built from the table's key, so an error under "GAME" still names "game". If the
    // text holds both "Mode" and "mode", both reach the same field and the later one wins.
    if (Status decoded = field->decode(member, Join(where, field->key)); !decoded.ok()) {
      return decoded;
    }
  }
  return {};
}

// A null succeeds without touching the target. Decoders that first copy the current value into a
// local and pass that here rely on it.
Decoder Integer(int64_t& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) return {};
    // The reader keeps non-negative integers unsigned, so the upper limit is checked here.
    if (value.is_number_unsigned()) {
      // 9223372036854775807 is accepted and 9223372036854775808 is refused; without this test the
      // cast below would turn the latter negative.
      if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return TypeError(value, where, "int64");
      }
      target = static_cast<int64_t>(value.get<uint64_t>());
      return {};
    }
    // Negative integers are what is left to accept here. A number with a fraction is refused even
    // when it is whole, such as 2.0.
    if (!value.is_number_integer()) return TypeError(value, where, "int64");
    target = value.get<int64_t>();
    return {};
  };
}

// An integer field held in the record as what the number stands for.
template <typename Target, typename Meaning>
Decoder IntegerMeaning(Target& target, Meaning meaning) {
  return [&target, meaning](const OrderedJson& value, const std::string& where) -> Status {
    // Null has to be caught before Integer runs: Integer would accept it and leave `number` at 0,
    // and the meaning of 0 would then overwrite the field.
    if (value.is_null()) return {};
    int64_t number = 0;
    if (Status decoded = Integer(number)(value, where); !decoded.ok()) return decoded;
    target = meaning(number);
    return {};
  };
}

Decoder Double(double& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) return {};
    // Any JSON number will do, so an integer such as 1 is read as 1.0.
    if (!value.is_number()) return TypeError(value, where, "float64");
    // A negative zero becomes zero: written back it reads "-0", which JSON readers take for the
    // integer 0, so the file saved from it would change again on the next save.
    target = value.get<double>() + 0.0;
    return {};
  };
}

Decoder Boolean(bool& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) return {};
    if (!value.is_boolean()) return TypeError(value, where, "bool");
    target = value.get<bool>();
    return {};
  };
}

Decoder Text(std::string& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) return {};
    if (!value.is_string()) return TypeError(value, where, "string");
    target = value.get<std::string>();
    return {};
  };
}

Decoder TextList(std::optional<std::vector<std::string>>& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    // Here a null changes the field: it makes the list absent, which differs from [], a list that
    // is present but empty.
    if (value.is_null()) {
      target.reset();
      return {};
    }
    if (!value.is_array()) return TypeError(value, where, "[]string");
    // The list is gathered aside, so a bad element leaves the old one whole. A null element is
    // refused like any other non-string.
    std::vector<std::string> texts;
    for (const auto& element : value) {
      if (!element.is_string()) return TypeError(element, where, "string");
      texts.push_back(element.get<std::string>());
    }
    target = std::move(texts);
    return {};
  };
}

// A deadline in whole seconds, within the range the move deadline cap takes.
Decoder DeadlineSeconds(int64_t& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    // Starting from the current value lets a null pass through Integer unchanged; the range test
    // then runs on the value already held. The field itself is written only after both checks
    // pass.
    int64_t seconds = target;
    if (Status decoded = Integer(seconds)(value, where); !decoded.ok()) return decoded;
    if (!IsUsableMoveDeadlineCap(seconds)) return ValueError(value, where, MoveDeadlineCapRange());
    target = seconds;
    return {};
  };
}

// A number of the type `decode` reads, kept only when it lies from `low` to `high`.
template <typename Number>
Decoder Within(Number& target, Decoder (*decode)(Number&), Number low, Number high) {
  return [&target, decode, low, high](const OrderedJson& value, const std::string& where) {
    // As in DeadlineSeconds, a null leaves the current value here, and it is tested against the
    // bounds like a new one.
    Number number = target;
    if (Status decoded = decode(number)(value, where); !decoded.ok()) return decoded;
    // Both ends are allowed: with bounds 1 and 1000, the values 1 and 1000 pass while 0 and 1001
    // fail.
    if (number < low || number > high) {
      // The lambda declares no return type, so its returns must agree; the Error is wrapped in a
      // Status for that reason.
      return Status(ValueError(value, where,
                               "from " + utils::JsonText(OrderedJson(low)) + " to " +
                                   utils::JsonText(OrderedJson(high))));
    }
    target = number;
    return Status{};
  };
}

// An integer that is 0 (off) or lies from `low` to `high`.
Decoder OffOrWithin(int64_t& target, int64_t low, int64_t high) {
  return [&target, low, high](const OrderedJson& value, const std::string& where) -> Status {
    int64_t number = target;
    if (Status decoded = Integer(number)(value, where); !decoded.ok()) return decoded;
    // Zero is let through before the bounds are tested. With 10 and 3600, the values 0, 10 and
    // 3600 pass, while 9 and 3601 fail.
    if (number != 0 && (number < low || number > high)) {
      return ValueError(value, where,
                        "0 (off) or from " + std::to_string(low) + " to " + std::to_string(high));
    }
    target = number;
    return {};
  };
}

Decoder TimeoutAction(EngineTimeoutAction& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) return {};
    if (!value.is_string()) return TypeError(value, where, "string");
    // Unlike keys, action names are compared exactly, so "Resign" is refused where "resign" is
    // accepted.
    std::optional<EngineTimeoutAction> action = EngineTimeoutActionNamed(value.get<std::string>());
    if (!action) return ValueError(value, where, EngineTimeoutActionChoices());
    target = *action;
    return {};
  };
}

Decoder Address(std::string& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    std::string address = target;
    if (Status decoded = Text(address)(value, where); !decoded.ok()) return decoded;
    // An empty address skips the parse and is stored as it is, so the setting can be cleared.
    if (!address.empty() && !ParseListenAddress(address)) {
      return ValueError(value, where, "\"host:port\" with a port from 1 to 65535");
    }
    target = address;
    return {};
  };
}

// An object from board size ("19") to engine command line; an empty line leaves its size to the
// "gtp" engine, and null leaves every size to it.
Decoder EngineMap(EnginesByBoardSize& target) {
  return [&target](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null()) {
      target.clear();
      return {};
    }
    if (!value.is_object()) return TypeError(value, where, "map[string]string");
    // The new map replaces the old one whole: sizes missing from the object lose their engine, and
    // {} empties the map. Because it is built aside, an error leaves the old map in place.
    EnginesByBoardSize engines;
    for (const auto& [key, line] : value.items()) {
      // ParseBoardSizeKey would read "019" as 19, so a leading zero is refused first; otherwise
      // two different keys could name one size.
      const std::optional<int64_t> size =
          key.starts_with('0') ? std::nullopt : ParseBoardSizeKey(key);
      if (!size) return ValueError(OrderedJson(key), where, BoardSizeRange() + " as its key");
      if (!line.is_string()) return TypeError(line, Join(where, key), "string");
      // An empty line adds no entry, and EngineCommandFor then finds nothing for that size and
      // falls back to the "gtp" command.
      if (!line.get<std::string>().empty()) engines[*size] = line.get<std::string>();
    }
    target = std::move(engines);
    return {};
  };
}

Decoder UserRecord(User& user, NullRecord null_record) {
  return [&user, null_record](const OrderedJson& value, const std::string& where) -> Status {
    // DecodeObject takes a null as "keep the record", so the stricter mode has to refuse it before
    // that call.
    if (value.is_null() && null_record == NullRecord::kIsError) return NullRecordError(where);
    const FieldDecoder fields[] = {
        {"account", Text(user.Account)},
        {"password", Text(user.Password)},
        {"auto", IntegerMeaning(user.Auto, AutoLoginOfNumber)},
    };
    return DecodeObject(value, where, fields);
  };
}

Decoder GameRecord(GameConfig& game, NullRecord null_record) {
  return [&game, null_record](const OrderedJson& value, const std::string& where) -> Status {
    if (value.is_null() && null_record == NullRecord::kIsError) return NullRecordError(where);
    // Several keys differ from their field's name: "time_settings" fills MatchKey and "mode" fills
    // Flag. The pairs must agree with EncodeGame, or a saved file would read back into other
    // fields.
    const FieldDecoder fields[] = {
        {"mode", IntegerMeaning(game.Flag, MatchModeOfNumber)},
        {"time_settings", Integer(game.MatchKey)},
        {"section", Double(game.AcceptSection)},
        {"black_list", TextList(game.AcceptBlack)},
        {"main_time", Integer(game.MainTime)},
        {"handicap", Integer(game.AcceptHandicap)},
        {"byo_yomi_time", Integer(game.ByoYomiTime)},
    };
    return DecodeObject(value, where, fields);
  };
}

}  // namespace

utils::Status DecodeConfigInto(std::string_view text, Config& config, NullRecord null_record) {
  // A text that fails to parse leaves `config` untouched; only errors found later, while decoding,
  // can leave it partly changed.
  utils::Result<OrderedJson> parsed = utils::ParseOrdered(text);
  if (!parsed.ok()) return parsed.error();
  // A new setting needs a row here and a matching key in ConfigRecord. Within is given its type
  // explicitly because the int literals used as bounds would not match int64_t or double fields in
  // deduction.
  const FieldDecoder fields[] = {
      {"user", UserRecord(config.User, null_record)},
      {"gtp", Text(config.GTPPath)},
      {"game", GameRecord(config.Game, null_record)},
      {"welcome", Text(config.Welcome)},
      {"move_deadline_cap", DeadlineSeconds(config.MoveDeadlineCap)},
      {"on_engine_timeout", TimeoutAction(config.OnEngineTimeout)},
      {"engine_start_deadline", DeadlineSeconds(config.EngineStartDeadline)},
      {"games_dir", Text(config.GamesDir)},
      {"drain_limit", Integer(config.DrainLimit)},
      {"watch_address", Address(config.WatchAddress)},
      {"password_file", Text(config.PasswordFile)},
      {"engines_by_board_size", EngineMap(config.EnginesBySize)},
      {"analysis_interval", Within<int64_t>(config.Analysis.Interval, Integer, 0, 6000)},
      {"resign_below_win_rate", Within<double>(config.Analysis.ResignBelowWinRate, Double, 0, 1)},
      {"resign_after_moves", Within<int64_t>(config.Analysis.ResignAfterMoves, Integer, 1, 1000)},
      {"resign_not_before_move",
       Within<int64_t>(config.Analysis.ResignNotBeforeMove, Integer, 0, 10000)},
      {"analysis_chat_interval", OffOrWithin(config.Analysis.ChatInterval, 10, 3600)},
      {"engine_komi", Boolean(config.EngineKomi)},
  };
  // A null root is accepted in either mode, since `null_record` reaches only "user" and "game".
  return DecodeObject(*parsed, "", fields);
}

utils::Result<Config> DecodeConfig(std::string_view text) {
  // Decoding into a local means that a partly filled Config is never returned: the caller gets
  // either the complete record or the error.
  Config config;
  if (Status decoded = DecodeConfigInto(text, config, NullRecord::kKeepsRecord); !decoded.ok()) {
    return decoded.error();
  }
  return config;
}

}  // namespace orvex::config
