// Game-state synchronisation: the ordered events, the engine's set-up and move when the state asks
// for them, and the steps at the start and end of a game.

#include "rtgame/game_sync.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gtp/sgf/point.h"
#include "user/user.h"
#include "utils/log.h"
#include "utils/number_text.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kReadySeconds = 3;

const utils::Json* ObjectMember(const utils::Message& payload, const char* key) {
  auto found = payload.find(key);
  if (found == payload.end() || !found->is_object()) return nullptr;
  return &*found;
}

// A server coordinate truncated toward zero into the record's integer range.
int32_t Coordinate(double value) {
  if (std::isnan(value)) return 0;
  const double clamped = std::clamp(std::trunc(value), double{std::numeric_limits<int32_t>::min()},
                                    double{std::numeric_limits<int32_t>::max()});
  return static_cast<int32_t>(clamped);
}

}  // namespace

GameSync::GameSync(std::string login_url, config::ConfigStore& config, user::Session& session,
                   Link& link, EngineSeat& seat, Lobby& lobby, GameRequests& requests,
                   Pauses& pauses, utils::InfoMap& game_info)
    : login_url_(std::move(login_url)),
      config_(config),
      session_(session),
      link_(link),
      seat_(seat),
      lobby_(lobby),
      requests_(requests),
      pauses_(pauses),
      game_info_(game_info) {}

GameSync::~GameSync() = default;

const std::map<std::string, GameSync::Applier>& GameSync::Appliers() {
  static const std::map<std::string, Applier> appliers = {
      {"init", &GameSync::OnInit},
      {"update_game", &GameSync::OnUpdateGame},
      {"area_scoring", &GameSync::OnAreaScoring},
      {"move", &GameSync::OnMove},
      {"waiting", &GameSync::OnWaiting},
      {"userinfo", &GameSync::OnUserInfo},
  };
  return appliers;
}

std::vector<std::string> GameSync::Events() {
  std::vector<std::string> events;
  for (const auto& [event, apply] : Appliers()) events.push_back(event);
  return events;
}

void GameSync::Receive(const std::string& event, utils::Message payload) {
  auto applier = Appliers().find(event);
  if (applier == Appliers().end()) return;
  worker_.Post(
      [this, apply = applier->second, payload = std::move(payload)] { (this->*apply)(payload); });
}

void GameSync::OnUpdateGame(const utils::Message& payload) { Synchronise(payload, false); }

void GameSync::OnWaiting(const utils::Message& payload) { lobby_.OnWaiting(payload); }

void GameSync::OnUserInfo(const utils::Message& payload) { lobby_.OnUserInfo(payload); }

void GameSync::OnInit(const utils::Message& payload) {
  if (link_.Room() == "0") {
    lobby_.OnLobbyInit();
    return;
  }
  const utils::Json* game_info = ObjectMember(payload, "game_info");
  if (game_info == nullptr || game_info->empty()) return;
  Synchronise(*game_info, true);
}

void GameSync::OnAreaScoring(const utils::Message& payload) {
  requests_.AnswerCounting(payload);
  if (const utils::Json* update = ObjectMember(payload, "update_game")) {
    Synchronise(*update, false);
  }
}

void GameSync::OnMove(const utils::Message& payload) {
  const utils::Json* move = ObjectMember(payload, "move");
  if (move == nullptr) return;
  utils::InfoMap fields;
  fields.BatchSet(*move);
  const std::string c = fields.GetString("c");
  if (c == game_info_.GetString("role")) return;  // the play client's own move, echoed
  const std::string colour_word = c == "-1" ? "W" : "B";
  auto x = move->find("x");
  auto y = move->find("y");
  if (x == move->end() || y == move->end() || !x->is_number() || !y->is_number()) return;
  const double column = x->get<double>();
  const double row = y->get<double>();
  std::string vertex = "pass";
  if (column != -1 && row != -1) {
    const double engine_row = static_cast<double>(state_.board_size) - row;
    vertex = sgf::IntToAIChar(Coordinate(column)) + std::to_string(Coordinate(engine_row));
  }
  const int64_t colour = utils::ParseIntText(c);
  game_info_.Set("curColor", -colour);
  state_ = ReadGameState(game_info_);
  const sgf::Stone stone{Coordinate(column), Coordinate(row), static_cast<int32_t>(colour)};
  seat_.AnswerOpponent({stone, colour_word, vertex}, OrderFor(state_),
                       [this] { requests_.Chat(); });
}

void GameSync::Synchronise(const utils::Message& info, bool full) {
  if (info.is_null()) return;
  game_info_.BatchSet(info);
  state_ = ReadGameState(game_info_);
  const GameState& state = state_;
  if (full) {
    seat_.SetUp({state.sgf, state.board_size, state.black_read_time, state.read_sec_time,
                 state.read_sec_limit});
    if (state.status == GameStatus::kNotStarted) Ready();
  }
  if (!seat_.Thinking()) requests_.PrintGameInfo();
  if (state.status == GameStatus::kPlaying) CheckStatus();
  if (state.hands_count == 1) {
    const std::string welcome = config_.Snapshot().Welcome;
    if (!welcome.empty()) requests_.SendChatContent(welcome, 1);
  }
  if (state.OurTurn() && (state.hands_count == 0 || full)) {
    seat_.StartMove(OrderFor(state));
  } else if (state.status == GameStatus::kFinished) {
    DeleteGame();
    LeaveRoom();
  }
}

MoveOrder GameSync::OrderFor(const GameState& state) const {
  return {.colour = state.cur_color,
          .hands_count = state.hands_count,
          .board_size = state.board_size,
          .room = link_.Room(),
          .start = Clock::now()};
}

void GameSync::Ready() {
  utils::Log("sending ready to server");
  if (state_.status != GameStatus::kNotStarted) return;
  if (!pauses_.Pause(kReadySeconds)) return;
  link_.EmitWithEnvelope("ready");
}

void GameSync::CheckStatus() {
  if (state_.WeAreAway()) link_.EmitWithEnvelope("check_status");
}

void GameSync::DeleteGame() { link_.EmitWithEnvelope("del_my_game"); }

void GameSync::LeaveRoom() {
  utils::Logf("Game Over，Exit Room ：{} Result:{}\n", link_.Room(), state_.result_desc);
  link_.EmitWithEnvelope("leave_room");
  const int64_t byo_yomi = state_.read_sec_time;
  link_.SetRoom("0");
  game_info_.Clear();
  state_ = {};
  // A configuration that no longer reads keeps the one in memory, and with it the login; a fresh
  // one asks for a fresh login.
  if (config_.Reload().ok()) session_.Clear();
  user::RetryPolicy retry;
  for (auto& wait : retry.waits) wait = pauses_.Second() * (wait / std::chrono::seconds(1));
  retry.stop = pauses_.Token();
  user::AutoLogin(
      login_url_, config_, session_,
      [this, byo_yomi] {
        if (seat_.Thinking()) {
          // The engine may still be thinking about the finished game.
          if (!pauses_.Pause(byo_yomi)) return;
          seat_.ForgetMove();
        }
        lobby_.EntryRoom("0");
      },
      retry);
}

}  // namespace orvex::rtgame
