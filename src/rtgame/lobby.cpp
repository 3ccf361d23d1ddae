// Rooms, the lobby's modes (matching and invitations), the invitation filter and the account's
// list of games.

#include "rtgame/lobby.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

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

std::string ModeName(int64_t flag) {
  if (flag == 1) return "match";
  if (flag == 2) return "accept";
  return "off";
}

}  // namespace

Lobby::Lobby(std::string rt_url, std::string my_list, const config::ConfigStore& config,
             const user::Session& session, Link& link, Pauses& pauses, utils::InfoMap& user_info,
             status::StatusBoard& status, std::function<void()> in_lobby)
    : rt_url_(std::move(rt_url)),
      my_list_(std::move(my_list)),
      config_(config),
      session_(session),
      link_(link),
      pauses_(pauses),
      user_info_(user_info),
      status_(status),
      in_lobby_(std::move(in_lobby)) {}

Lobby::~Lobby() = default;

void Lobby::OnUserInfo(const utils::Message& payload) {
  user_info_.BatchSet(payload);
  isLogin_ = true;
  utils::Log("The successful connection of the instant game server，your name is:" +
             user_info_.GetString("user_name"));
  status_.PublishAccount(
      {.name = user_info_.GetString("user_name"), .mode = ModeName(config_.Snapshot().Game.Flag)});
  EntryRoom(link_.Room());
}

void Lobby::OnLobbyInit() {
  if (isLogin_ && in_lobby_) in_lobby_();
  worker_.Post([this] {
    GetMyGames();
    SwitchMode();
  });
}

void Lobby::OnNotice(const socketio::Texts& payload) {
  auto text = [&payload](const std::string& key) {
    auto found = payload.find(key);
    return found == payload.end() ? std::string() : found->second;
  };
  if (text("type") != "invite") return;
  const std::string id = text("invite_id");
  if (draining_) {
    RefuseInvite(id);
  } else if (link_.Room() == "0") {
    AcceptInvite(id);
  } else if (!autoAccept_) {
    RefuseInvite(id);
  }
}

void Lobby::OnWaiting(const utils::Message& payload) {
  auto room = payload.find("room");
  if (room == payload.end() || !room->is_number()) return;
  utils::InfoMap number;
  number.Set("room", *room);
  EntryRoom(std::to_string(number.GetInt("room")));
}

void Lobby::EntryRoom(const std::string& room) {
  utils::Log("entring room,Room Id：", room);
  link_.SetRoom(room);
  status_.PublishPlace({.in_room = room != "0", .room = room});
  link_.EmitWithEnvelope("entry_room");
}

void Lobby::SwitchMode() {
  const config::GameConfig rules = config_.Snapshot().Game;
  if (draining_) {
    utils::Log("stopping: no new game is sought");
  } else if (rules.Flag == 1) {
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

void Lobby::Accept() {
  utils::Log("Open automatically accept the invitation");
  autoMatch_ = false;
  autoAccept_ = true;
}

// One matching loop serves the play client for its whole life: every later call only turns
// matching on again, so coming back to the lobby never multiplies the "match" events.
void Lobby::Match() {
  utils::Log("Automatic starting matching");
  autoMatch_ = true;
  autoAccept_ = false;
  std::call_once(matching_started_, [this] { matcher_ = std::jthread([this] { RunMatching(); }); });
}

void Lobby::RunMatching() {
  do {
    if (link_.Room() == "0" && isLogin_ && session_.LoggedIn() && autoMatch_ && !draining_) {
      utils::Print("send matching\n");
      link_.EmitWithEnvelope("match",
                             {{"type", 1}, {"key", MatchKey()}, {"user_token", session_.Token()}});
    }
  } while (pauses_.Pause(kMatchSeconds));
}

void Lobby::Drain() {
  draining_ = true;
  autoMatch_ = false;
  autoAccept_ = false;
}

utils::Result<std::unique_ptr<utils::InfoMap>> Lobby::InviteDetail(const std::string& id) {
  auto response = httpclient::Get(rt_url_ + "/get_rule/" + id);
  if (!response) return response.error();
  auto detail = std::make_unique<utils::InfoMap>();
  if (response->Result.is_object()) detail->BatchSet(response->Result);
  return detail;
}

void Lobby::AcceptInvite(const std::string& id) {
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
  link_.EmitWithEnvelope("invite", {{"rule_id", id}});
}

void Lobby::RefuseInvite(const std::string& id) {
  utils::Log("Automatic refusal invite,invite Id:", id);
  link_.EmitWithEnvelope("refuse_invite", {{"rule_id", id}});
}

void Lobby::GetMyGames() {
  while (link_.Room() == "0" && link_.HasConnected()) {
    utils::Log("waiting for a game");
    const std::string url =
        fmt::format(fmt::runtime(my_list_), Link::kHall, user_info_.GetString("user_id"));
    auto response = httpclient::Get(url);
    if (!response) {
      if (!pauses_.Pause(1)) return;
      continue;
    }
    if (!response->Result.is_array()) return;
    for (const utils::Json& entry : response->Result) {
      if (!entry.is_object()) continue;
      utils::InfoMap game;
      game.BatchSet(entry);
      const int64_t status = game.GetInt("status");
      if (status == 3) {
        DeleteMyGame(game.GetString("id"));
      } else if (status <= 2) {
        EntryRoom(game.GetString("id"));
        return;
      }
    }
    return;
  }
}

void Lobby::DeleteMyGame(const std::string& id) {
  link_.EmitWithEnvelope("del_my_game", {{"room", id}});
}

}  // namespace orvex::rtgame
