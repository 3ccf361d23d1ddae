/*
 * Decides whether an invitation is refused, from a notice and the detail fetched for it. Lobby
 * takes the id from the notice, requests the detail, has it read into an Invitation and asks for a
 * refusal reason. Nothing is kept between these steps.
 */
#include "rtgame/invitation.h"

#include <cmath>
#include <vector>

namespace orvex::rtgame {

namespace {

// Both limits are in seconds and themselves still pass. The log lines below spell them out as 2
// hours and 2 minutes, so change them together.
constexpr int64_t kLongestMainTime = 7200;
constexpr int64_t kLongestByoYomi = 120;

}  // namespace

std::optional<std::string> ReadInvitationNotice(const socketio::Texts& notice) {
  const auto type = notice.find("type");
  if (type == notice.end() || type->second != "invite") return std::nullopt;
  const auto id = notice.find("invite_id");
  return id == notice.end() ? std::string() : id->second;
}

Invitation ReadInvitation(const utils::Json& detail) {
  platform::InfoMap fields;
  if (detail.is_object()) fields.BatchSet(detail);
  return {.main_time = fields.GetInt("regular_time"),
          .byo_yomi = fields.GetInt("readsec_time"),
          .handicap = fields.GetInt("handicap"),
          .creator = fields.GetString("create_by"),
          .creator_name = fields.GetString("creator_name"),
          .accepter_score = fields.GetFloat64("accepter_score"),
          .creator_score = fields.GetFloat64("creator_score")};
}

std::optional<std::string> RefusalReason(const Invitation& invitation,
                                         const config::GameConfig& rules) {
  if (invitation.main_time > kLongestMainTime) return "此邀请为主时间超过2个小时，拒绝邀请";
  if (invitation.byo_yomi > kLongestByoYomi) return "此邀请为对读秒时间超过2分钟，拒绝邀请";
  // An empty reason is still a refusal: callers must test the optional, not the text.
  if (invitation.handicap > rules.AcceptHandicap) return "";
  // Matches the inviter's id, not the name; without a list nobody is refused here.
  for (const std::string& refused : rules.AcceptBlack.value_or(std::vector<std::string>{})) {
    if (invitation.creator == refused) {
      return invitation.creator_name + " 在邀请黑名单中，拒绝此人的邀请";
    }
  }
  const double difference = std::abs(invitation.accepter_score - invitation.creator_score);
  // -1 turns the score check off. With a limit of 100, scores 1500 and 1620 are refused, 1500 and
  // 1600 pass.
  if (rules.AcceptSection != -1 && difference > rules.AcceptSection) {
    return invitation.creator_name + " 的积分不在邀请积分差中，拒绝此邀请。";
  }
  return std::nullopt;
}

}  // namespace orvex::rtgame
