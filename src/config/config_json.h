#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "utils/json_text.h"
#include "utils/result.h"

namespace orvex::config {

/// Reads the text of a configuration file into a fresh default Config. The text holds one JSON
/// object (or null, which keeps every default). Keys match fields exactly, otherwise ignoring
/// letter case, in the order they are written; unknown keys are ignored. Values must have the
/// field's type (integers without fraction or exponent, within 64 bits); a null keeps the field's
/// default, except for the refusal list, which becomes absent. "move_deadline_cap" and
/// "engine_start_deadline" must be usable deadlines, "on_engine_timeout" name an action, a
/// non-empty "watch_address" be "host:port" and every key of "engines_by_board_size" a board size
/// written without leading zeros. Any mismatch fails the whole text.
utils::Result<Config> DecodeConfig(std::string_view text);

/// What a null "user" or "game" means when decoding.
enum class NullRecord {
  kKeepsRecord,  ///< the record stays as it is
  kIsError,      ///< the text fails: it would erase a whole record
};

/// Reads the text onto `config` by the rules of DecodeConfig, except that keys the text lacks
/// keep the values `config` already holds, and a null "user" or "game" is treated as
/// `null_record` says. On failure `config` may be partly changed.
utils::Status DecodeConfigInto(std::string_view text, Config& config, NullRecord null_record);

/// Which of the keys that a file may leave out are written.
enum class OptionalKeys {
  kWhenNotDefault,  ///< only those whose setting differs from its default (the file)
  kAlways,          ///< all of them (for a reader that should not need to know the defaults)
};

/// Every setting of `config` as the JSON object the file holds, keys in file order, the optional
/// keys ("move_deadline_cap", "on_engine_timeout", "engine_start_deadline", "drain_limit",
/// "games_dir", "watch_address", "password_file", "engines_by_board_size", the analysis keys,
/// "engine_komi", last) as
/// `optional_keys` says.
utils::OrderedJson ConfigRecord(const Config& config,
                                OptionalKeys optional_keys = OptionalKeys::kAlways);

/// The file text of `config`: compact, the record of ConfigRecord, an absent refusal list written
/// as null, no line feed at the end.
std::string EncodeConfig(const Config& config,
                         OptionalKeys optional_keys = OptionalKeys::kWhenNotDefault);

}  // namespace orvex::config
