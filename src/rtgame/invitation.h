#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/config.h"
#include "platform/info_map.h"
#include "rtgame/socketio/connection.h"

namespace orvex::rtgame {

/// What the invitation filter reads of an invitation's detail, as the real-time server's
/// "get_rule" gives it.
struct Invitation {
  /// "regular_time" and "readsec_time": main time and byo-yomi period, in seconds.
  int64_t main_time = 0;
  int64_t byo_yomi = 0;
  int64_t handicap = 0;
  /// "create_by" and "creator_name": the inviter's id and name.
  std::string creator;
  std::string creator_name;
  /// "accepter_score" and "creator_score".
  double accepter_score = 0;
  double creator_score = 0;
};

/// The invitation id of a "notice" that is an invitation ("type" "invite", "invite_id"; empty
/// when missing); none for any other notice.
std::optional<std::string> ReadInvitationNotice(const socketio::Texts& notice);

/// Reads an invitation's detail (an object; anything else reads as an empty detail).
Invitation ReadInvitation(const utils::Json& detail);

/// Why an invitation is refused under `rules`; none when it passes the filter. The reason is the
/// line to log, empty for a refusal that has no line of its own.
std::optional<std::string> RefusalReason(const Invitation& invitation,
                                         const config::GameConfig& rules);

}  // namespace orvex::rtgame
