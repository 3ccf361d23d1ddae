/*
 * Builds the JSON record of a configuration, with a helper for each nested record, and turns it
 * into the file's text. Keys are written in the order they are assigned here, so moving an
 * assignment changes the file.
 */
#include "utils/config/config_json.h"
#include "utils/json_text.h"

namespace orvex::config {

namespace {

using utils::OrderedJson;

OrderedJson EncodeUser(const User& user) {
  OrderedJson record;
  record["account"] = user.Account;
  record["password"] = user.Password;
  record["auto"] = user.Auto;
  return record;
}

OrderedJson EncodeGame(const GameConfig& game) {
  OrderedJson record;
  record["mode"] = game.Flag;
  record["time_settings"] = game.MatchKey;
  record["section"] = game.AcceptSection;
  // A default-constructed OrderedJson is null, so an absent list is written as null while an empty
  // one is written as [].
  record["black_list"] = game.AcceptBlack ? OrderedJson(*game.AcceptBlack) : OrderedJson();
  record["main_time"] = game.MainTime;
  record["handicap"] = game.AcceptHandicap;
  record["byo_yomi_time"] = game.ByoYomiTime;
  return record;
}

}  // namespace

utils::OrderedJson ConfigRecord(const Config& config) {
  OrderedJson record;
  record["user"] = EncodeUser(config.User);
  record["gtp"] = config.GTPPath;
  record["game"] = EncodeGame(config.Game);
  record["welcome"] = config.Welcome;
  record["drain_limit"] = config.DrainLimit;
  return record;
}

// The file written before the drain limit existed stays the default file, byte for byte.
std::string EncodeConfig(const Config& config) {
  OrderedJson record = ConfigRecord(config);
  // ConfigRecord holds the limit in any case; it is dropped only from the text, so the file names
  // it only when it differs from the default.
  if (config.DrainLimit == kDefaultDrainLimitMinutes) record.erase("drain_limit");
  return utils::JsonText(record);
}

}  // namespace orvex::config
