// Rooms, the lobby's modes (matching and invitations), the invitation filter and the account's
// list of games.

#include "rtgame/lobby.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "platform/httpclient.h"
#include "rtgame/game_state.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kMatchSeconds = 10;

std::string ModeName(config::MatchMode mode) {
  switch (mode) {
    case config::MatchMode::kMatch:
      return "match";
    case config::MatchMode::kAccept:
      return "accept";
    case config::MatchMode::kClosed:
      break;
  }
  return "off";
}

}  // namespace

Lobby::Lobby(std::string rt_url, std::string my_list, const config::ConfigStore& config,
             const user::Session& session, Link& link, const Room& room, Pauses& pauses,
             status::StatusBoard& status, std::function<void()> in_lobby, RoomRequest enter_room)
    : rt_url_(std::move(rt_url)),
      my_list_(std::move(my_list)),
      config_(config),
      session_(session),
      link_(link),
      room_(room),
      pauses_(pauses),
      status_(status),
      in_lobby_(std::move(in_lobby)),
      enter_room_(std::move(enter_room)) {}

Lobby::~Lobby() { Stop(); }

void Lobby::Stop() { worker_.Stop(); }

void Lobby::OnUserInfo(const utils::Message& payload) {
  const AccountInfo account = ReadAccountInfo(payload);
  {
    std::lock_guard lock(account_mutex_);
    account_ = account;
  }
  isLogin_ = true;
  utils::Log("The successful connection of the instant game server，your name is:" + account.name);
  status_.PublishAccount({.name = account.name, .mode = ModeName(config_.Snapshot().Game.Flag)});
}

AccountInfo Lobby::Account() const {
  std::lock_guard lock(account_mutex_);
  return account_;
}

void Lobby::OnLobbyInit() {
  if (isLogin_ && in_lobby_) in_lobby_();
  worker_.Post([this] {
    GetMyGames();
    SwitchMode();
  });
}

void Lobby::OnNotice(const socketio::Texts& payload) {
  const std::optional<std::string> invitation = ReadInvitationNotice(payload);
  if (!invitation) return;
  const std::string& id = *invitation;
  if (session_.LoginUnderWay()) {
    // Until the login succeeds no answer would be taken: the invitation waits out its own time.
    utils::Log("invitation left unanswered while the account is not logged in, invite Id:", id);
  } else if (draining_) {
    RefuseInvite(id);
  } else if (room_.InLobby()) {
    AcceptInvite(id);
  } else if (!autoAccept_) {
    RefuseInvite(id);
  }
}

void Lobby::SwitchMode() {
  const config::GameConfig rules = config_.Snapshot().Game;
  if (draining_) {
    utils::Log("stopping: no new game is sought");
  } else if (rules.Flag == config::MatchMode::kMatch) {
    matchKey_ = rules.MatchKey;
    Match();
  } else if (rules.Flag == config::MatchMode::kAccept) {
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

// One round of matching at a time: a later call (back in the lobby) sends at once and ends the
// round before, so coming back to the lobby never multiplies the "match" events.
void Lobby::Match() {
  utils::Log("Automatic starting matching");
  autoMatch_ = true;
  autoAccept_ = false;
  const uint64_t round = ++match_round_;
  worker_.Post([this, round] { MatchRound(round); });
}

void Lobby::MatchRound(uint64_t round) {
  if (round != match_round_ || pauses_.Token().stop_requested()) return;
  const std::string room = room_.Id();
  if (room == Room::kLobby && !resuming_ && isLogin_ && !session_.LoginUnderWay() && autoMatch_ &&
      !draining_) {
    utils::Print("send matching\n");
    link_.Send(room, core::Match{.key = MatchKey(), .user_token = session_.Token()});
  }
  worker_.PostAfter(
      pauses_.Second() * kMatchSeconds, [this, round] { MatchRound(round); },
      SerialWorker::Idle::kDoesNotWait);
}

void Lobby::Drain() {
  draining_ = true;
  autoMatch_ = false;
  autoAccept_ = false;
}

utils::Result<Invitation> Lobby::InviteDetail(const std::string& id) {
  auto response = platform::Get(rt_url_ + "/get_rule/" + id);
  if (!response) return response.error();
  return ReadInvitation(response->Result);
}

void Lobby::AcceptInvite(const std::string& id) {
  auto detail = InviteDetail(id);
  if (!detail) {
    // Without its detail an invitation cannot be judged; refusing it answers the inviter.
    utils::Log("invitation detail request failed:", detail.error().text);
    RefuseInvite(id);
    return;
  }
  if (auto reason = RefusalReason(*detail, config_.Snapshot().Game)) {
    if (!reason->empty()) utils::Log(*reason);
    RefuseInvite(id);
    return;
  }
  utils::Log("Automatic accept invite,invite Id:", id);
  link_.Send(room_.Id(), core::AnswerInvitation{.rule_id = id, .accept = true});
}

void Lobby::RefuseInvite(const std::string& id) {
  utils::Log("Automatic refusal invite,invite Id:", id);
  link_.Send(room_.Id(), core::AnswerInvitation{.rule_id = id, .accept = false});
}

void Lobby::GetMyGames() {
  while (room_.InLobby() && link_.HasConnected()) {
    utils::Log("waiting for a game");
    auto games = MyGames();
    if (!games) {
      if (!pauses_.Pause(1)) return;
      continue;
    }
    for (const ListedGame& game : *games) {
      if (game.status == GameStatus::kFinished) {
        DeleteMyGame(game.room);
      } else if (game.status != GameStatus::kOther) {
        // The room is entered on the game-state worker, later: until then the play client is
        // still in the lobby, where it must not be matched with a second game.
        resuming_ = true;
        enter_room_(game.room);
        return;
      }
    }
    resuming_ = false;
    return;
  }
}

// A list that is not an array lists no game.
utils::Result<std::vector<ListedGame>> Lobby::MyGames() const {
  const std::string url = fmt::format(fmt::runtime(my_list_), Link::kHall, Account().id);
  auto response = platform::Get(url);
  if (!response) return response.error();
  std::vector<ListedGame> games;
  if (!response->Result.is_array()) return games;
  for (const utils::Json& entry : response->Result) {
    if (entry.is_object()) games.push_back(ReadListedGame(entry));
  }
  return games;
}

bool Lobby::StillListed(const std::string& room) const {
  auto games = MyGames();
  if (!games) return true;
  return std::ranges::any_of(*games, [&room](const ListedGame& game) { return game.room == room; });
}

void Lobby::DeleteMyGame(const std::string& id) {
  link_.Send(room_.Id(), core::DeleteGame{.room = id});
}

}  // namespace orvex::rtgame
