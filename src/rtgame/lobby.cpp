// Rooms, the lobby's modes (matching and invitations) and the invitation filter.

#include <cmath>

#include "rtgame/game.h"
#include "utils/httpclient/httpclient.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kMatchSeconds = 10;
constexpr int64_t kLongestMainTime = 7200;
constexpr int64_t kLongestByoYomi = 120;

// Why an invitation is refused; nullopt when it passes the filter. The reason is the line to log,
// empty for a refusal that has no line of its own.
std::optional<std::string> RefusalReason(const utils::InfoMap& detail,
                                         const config::GameConfig& rules) {
  if (detail.GetInt("regular_time") > kLongestMainTime) {
    return "此邀请为主时间超过2个小时，拒绝邀请";
  }
  if (detail.GetInt("readsec_time") > kLongestByoYomi) {
    return "此邀请为对读秒时间超过2分钟，拒绝邀请";
  }
  if (detail.GetInt("handicap") > rules.AcceptHandicap) return "";
  const std::string creator = detail.GetString("create_by");
  for (const std::string& refused : rules.AcceptBlack.value_or(std::vector<std::string>{})) {
    if (creator == refused) {
      return detail.GetString("creator_name") + " 在邀请黑名单中，拒绝此人的邀请";
    }
  }
  const double difference =
      std::abs(detail.GetFloat64("accepter_score") - detail.GetFloat64("creator_score"));
  if (rules.AcceptSection != -1 && difference > rules.AcceptSection) {
    return detail.GetString("creator_name") + " 的积分不在邀请积分差中，拒绝此邀请。";
  }
  return std::nullopt;
}

}  // namespace

void Game::EntryRoom(const std::string& room) {
  utils::Log("entring room,Room Id：", room);
  SetRoom(room);
  _sendData("entry_room");
}

void Game::SwitchMode() {
  const config::GameConfig rules = config_.Snapshot().Game;
  if (rules.Flag == 1) {
    matchKey_ = rules.MatchKey;
    Match();
  } else if (rules.Flag == 2) {
    Accept();
  } else {
    autoMatch_ = false;
    autoAccept_ = false;
    utils::Log("current mode is close");
  }
}

void Game::Accept() {
  utils::Log("Open automatically accept the invitation");
  autoMatch_ = false;
  autoAccept_ = true;
}

// One matching loop serves the play client for its whole life: every later call only turns
// matching on again, so coming back to the lobby never multiplies the "match" events.
void Game::Match() {
  utils::Log("Automatic starting matching");
  autoMatch_ = true;
  autoAccept_ = false;
  std::call_once(matching_started_, [this] {
    matcher_ = std::jthread([this](std::stop_token stop) { RunMatching(stop); });
  });
}

void Game::RunMatching(std::stop_token stop) {
  while (!stop.stop_requested()) {
    if (Room() == "0" && isLogin_ && autoMatch_) {
      utils::Print("send matching\n");
      _sendData("match", {{"type", 1}, {"key", MatchKey()}, {"user_token", session_.Token()}});
    }
    if (!Pause(kMatchSeconds)) return;
  }
}

utils::Result<std::unique_ptr<utils::InfoMap>> Game::InviteDetail(const std::string& id) {
  auto response = httpclient::Get(options_.endpoints.rt_url + "/get_rule/" + id);
  if (!response) return response.error();
  auto detail = std::make_unique<utils::InfoMap>();
  if (response->Result.is_object()) detail->BatchSet(response->Result);
  return detail;
}

void Game::AcceptInvite(const std::string& id) {
  auto detail = InviteDetail(id);
  if (!detail) {
    // Without its detail an invitation cannot be judged; refusing it answers the inviter.
    utils::Log("invitation detail request failed:", detail.error().text);
    RefuseInvite(id);
    return;
  }
  if (auto reason = RefusalReason(**detail, config_.Snapshot().Game)) {
    if (!reason->empty()) utils::Log(*reason);
    RefuseInvite(id);
    return;
  }
  utils::Log("Automatic accept invite,invite Id:", id);
  _sendData("invite", {{"rule_id", id}});
}

void Game::RefuseInvite(const std::string& id) {
  utils::Log("Automatic refusal invite,invite Id:", id);
  _sendData("refuse_invite", {{"rule_id", id}});
}

}  // namespace orvex::rtgame
