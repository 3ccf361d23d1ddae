#include "rtgame/game_state.h"

namespace orvex::rtgame {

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
          .black_is_off = info.GetInt("blackIsOff") == 1,
          .white_is_off = info.GetInt("whiteIsOff") == 1,
          .black_name = info.GetString("blackName"),
          .white_name = info.GetString("whiteName"),
          .result_desc = info.GetString("resultDesc"),
          .sgf = info.GetString("sgf")};
}

}  // namespace orvex::rtgame
