#include "rtgame/game_state.h"

namespace orvex::rtgame {

namespace {

std::optional<int64_t> NumberAt(const utils::InfoMap& info, const std::string& key) {
  if (!info.Get(key).is_number()) return std::nullopt;
  return info.GetInt(key);
}

std::optional<std::chrono::milliseconds> SecondsAt(const utils::InfoMap& info,
                                                   const std::string& key) {
  if (!info.Get(key).is_number()) return std::nullopt;
  return std::chrono::milliseconds(static_cast<int64_t>(info.GetFloat64(key) * 1000));
}

// The colour's main time left and byo-yomi periods left are the fields named for it
// ("blackReadTime", "whiteReadSecLimit", ...); the length of a period, "readSecTime", is the
// game's.
ClockReading OwnClock(const utils::InfoMap& info, int64_t role) {
  const std::string colour = role == -1 ? "white" : "black";
  return {.main_time_left = SecondsAt(info, colour + "ReadTime"),
          .periods_left = NumberAt(info, colour + "ReadSecLimit"),
          .period_length = SecondsAt(info, "readSecTime")};
}

}  // namespace

GameStatus StatusOf(int64_t status) {
  if (status < 2) return GameStatus::kNotStarted;
  if (status == 2) return GameStatus::kPlaying;
  if (status == 3) return GameStatus::kFinished;
  return GameStatus::kOther;
}

GameState ReadGameState(const utils::InfoMap& info) {
  return {.status = StatusOf(info.GetInt("status")),
          .role = info.GetInt("role"),
          .cur_color = info.GetInt("curColor"),
          .hands_count = info.GetInt("handsCount"),
          .board_size = info.GetInt("boardSize"),
          .black_read_time = info.GetInt("blackReadTime"),
          .read_sec_time = info.GetInt("readSecTime"),
          .read_sec_limit = info.GetInt("readSecLimit"),
          .white_read_time = info.GetInt("whiteReadTime"),
          .black_periods_left = info.GetInt("blackReadSecLimit"),
          .white_periods_left = info.GetInt("whiteReadSecLimit"),
          .komi = info.GetFloat64("komi"),
          .result = info.GetInt("result"),
          .start_time = info.GetInt("startTime"),
          .own_clock = OwnClock(info, info.GetInt("role")),
          .black_is_off = info.GetInt("blackIsOff") == 1,
          .white_is_off = info.GetInt("whiteIsOff") == 1,
          .black_name = info.GetString("blackName"),
          .white_name = info.GetString("whiteName"),
          .result_desc = info.GetString("resultDesc"),
          .sgf = info.GetString("sgf")};
}

}  // namespace orvex::rtgame
