/*
 * Copies the seat's settings out of the configuration and looks up engine commands in that copy.
 */
#include "rtgame/seat/seat_settings.h"

namespace orvex::rtgame {

const std::string& SeatSettings::EngineCommandFor(int64_t board_size) const {
  // Unqualified, the name would find this member instead of the function in config.
  return config::EngineCommandFor(gtp_command, engines_by_size, board_size);
}

SeatSettings SeatSettingsOf(const config::Config& config) {
  // Both clock caps are passed on unchanged, so a negative one still means none.
  return {.gtp_command = config.GTPPath,
          .engines_by_size = config.EnginesBySize,
          .start_deadline = std::chrono::seconds(config.EngineStartDeadline),
          .main_time_cap = config.Game.MainTime,
          .byo_yomi_cap = config.Game.ByoYomiTime,
          .move_deadline_cap = std::chrono::seconds(config.MoveDeadlineCap),
          .on_engine_timeout = config.OnEngineTimeout,
          .analysis = config.Analysis};
}

}  // namespace orvex::rtgame
