/*
 * Builds the JSON record of a Config and the text made from it. Keys are assigned one by one into
 * an ordered object, so the order of the statements is the order of the keys in the file. An
 * optional key is left out when its setting equals that of a default Config, unless the caller
 * asks for all of them. DecodeConfig starts from the same defaults, so a key left out reads back
 * as the same value.
 */
#include "config/config_json.h"
#include "utils/json_text.h"

namespace orvex::config {

namespace {

using utils::OrderedJson;

OrderedJson EncodeUser(const User& user) {
  OrderedJson record;
  record["account"] = user.Account;
  record["password"] = user.Password;
  // Written as a number because the decoder reads an integer here and maps it back with
  // AutoLoginOfNumber.
  record["auto"] = AutoLoginNumber(user.Auto);
  return record;
}

OrderedJson EncodeGame(const GameConfig& game) {
  OrderedJson record;
  record["mode"] = MatchModeNumber(game.Flag);
  record["time_settings"] = game.MatchKey;
  record["section"] = game.AcceptSection;
  // A default-built OrderedJson is null, which TextList reads back as an absent list; an empty
  // list is written as [] and stays present.
  record["black_list"] = game.AcceptBlack ? OrderedJson(*game.AcceptBlack) : OrderedJson();
  record["main_time"] = game.MainTime;
  record["handicap"] = game.AcceptHandicap;
  record["byo_yomi_time"] = game.ByoYomiTime;
  return record;
}

OrderedJson EncodeEngines(const EnginesByBoardSize& engines) {
  // Without object() a map with no entries would be written as null instead of {}.
  OrderedJson record = OrderedJson::object();
  // The size is written in plain decimal, such as "9" or "19", with no leading zero, as EngineMap
  // requires.
  for (const auto& [size, line] : engines) record[std::to_string(size)] = line;
  return record;
}

void EncodeAnalysis(OrderedJson& record, const AnalysisSettings& analysis, bool always) {
  // Each key is judged alone: changing only the chat interval writes "analysis_chat_interval" and
  // none of the other analysis keys.
  const AnalysisSettings defaults;
  if (always || analysis.Interval != defaults.Interval) {
    record["analysis_interval"] = analysis.Interval;
  }
  if (always || analysis.ResignBelowWinRate != defaults.ResignBelowWinRate) {
    record["resign_below_win_rate"] = analysis.ResignBelowWinRate;
  }
  if (always || analysis.ResignAfterMoves != defaults.ResignAfterMoves) {
    record["resign_after_moves"] = analysis.ResignAfterMoves;
  }
  if (always || analysis.ResignNotBeforeMove != defaults.ResignNotBeforeMove) {
    record["resign_not_before_move"] = analysis.ResignNotBeforeMove;
  }
  if (always || analysis.ChatInterval != defaults.ChatInterval) {
    record["analysis_chat_interval"] = analysis.ChatInterval;
  }
}

}  // namespace

OrderedJson ConfigRecord(const Config& config, OptionalKeys optional_keys) {
  const Config defaults;
  const bool always = optional_keys == OptionalKeys::kAlways;
  OrderedJson record;
  record["user"] = EncodeUser(config.User);
  record["gtp"] = config.GTPPath;
  record["game"] = EncodeGame(config.Game);
  record["welcome"] = config.Welcome;
  if (always || config.MoveDeadlineCap != defaults.MoveDeadlineCap) {
    record["move_deadline_cap"] = config.MoveDeadlineCap;
  }
  if (always || config.OnEngineTimeout != defaults.OnEngineTimeout) {
    // The action is stored by name, the form TimeoutAction looks up when reading.
    record["on_engine_timeout"] = NameOf(config.OnEngineTimeout);
  }
  if (always || config.EngineStartDeadline != defaults.EngineStartDeadline) {
    record["engine_start_deadline"] = config.EngineStartDeadline;
  }
  if (always || config.DrainLimit != defaults.DrainLimit) record["drain_limit"] = config.DrainLimit;
  if (always || config.GamesDir != defaults.GamesDir) record["games_dir"] = config.GamesDir;
  if (always || config.WatchAddress != defaults.WatchAddress) {
    record["watch_address"] = config.WatchAddress;
  }
  if (always || config.PasswordFile != defaults.PasswordFile) {
    record["password_file"] = config.PasswordFile;
  }
  // An empty map counts as the default here; when all keys are asked for, it is written as {}.
  if (always || !config.EnginesBySize.empty()) {
    record["engines_by_board_size"] = EncodeEngines(config.EnginesBySize);
  }
  EncodeAnalysis(record, config.Analysis, always);
  if (always || config.EngineKomi != defaults.EngineKomi) record["engine_komi"] = config.EngineKomi;
  return record;
}

std::string EncodeConfig(const Config& config, OptionalKeys optional_keys) {
  return utils::JsonText(ConfigRecord(config, optional_keys));
}

}  // namespace orvex::config
