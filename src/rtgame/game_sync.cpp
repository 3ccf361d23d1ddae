// Game-state synchronisation: the ordered events, the engine's set-up and move when the state asks
// for them, and the steps at the start and end of a game.

#include "rtgame/game_sync.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gtp/sgf/point.h"
#include "gtp/sgf/sgf_reader.h"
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

// How a game ended, from the server's description of its result.
archive::Ending EndingOf(std::string_view description) {
  if (description.find("中盘") != std::string_view::npos) return archive::Ending::kResignation;
  if (description.find("超时") != std::string_view::npos) return archive::Ending::kTime;
  if (description.find("离开") != std::string_view::npos) return archive::Ending::kOpponentLeft;
  return archive::Ending::kCount;
}

// The result in SGF form: the winner, then "R" for a resignation or "T" for a loss on time.
std::string ResultText(int64_t winner, archive::Ending ending) {
  if (winner == 0) return "Void";
  std::string text = winner == 1 ? "B+" : "W+";
  if (ending == archive::Ending::kResignation) text += 'R';
  if (ending == archive::Ending::kTime) text += 'T';
  return text;
}

}  // namespace

GameSync::GameSync(std::string login_url, config::ConfigStore& config, user::Session& session,
                   Link& link, EngineSeat& seat, Lobby& lobby, GameRequests& requests,
                   Pauses& pauses, utils::InfoMap& game_info, status::StatusBoard& status,
                   const archive::GameArchive& games)
    : login_url_(std::move(login_url)),
      config_(config),
      session_(session),
      link_(link),
      seat_(seat),
      lobby_(lobby),
      requests_(requests),
      pauses_(pauses),
      game_info_(game_info),
      record_(std::make_unique<sgf::Kifu>()),
      status_(status),
      games_(games) {}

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
  const int64_t number = fields.GetInt("mcnt");
  seat_.NoteServerMoves(number);
  auto x = move->find("x");
  auto y = move->find("y");
  if (x == move->end() || y == move->end() || !x->is_number() || !y->is_number()) return;
  const double column = x->get<double>();
  const double row = y->get<double>();
  const int64_t colour = utils::ParseIntText(c);
  const sgf::Stone stone{Coordinate(column), Coordinate(row), static_cast<int32_t>(colour)};
  RecordMove(stone);
  if (c == game_info_.GetString("role")) {  // the play client's own move, echoed
    seat_.RecordOwnMove(stone, number);
    return;
  }
  const std::string colour_word = c == "-1" ? "W" : "B";
  std::string vertex = "pass";
  if (column != -1 && row != -1) {
    const double engine_row = static_cast<double>(state_.board_size) - row;
    vertex = sgf::IntToAIChar(Coordinate(column)) + std::to_string(Coordinate(engine_row));
  }
  game_info_.Set("curColor", -colour);
  state_ = ReadGameState(game_info_);
  PublishGame();
  seat_.AnswerOpponent({stone, colour_word, vertex}, OrderFor(state_),
                       [this] { requests_.Chat(); });
}

void GameSync::Synchronise(const utils::Message& info, bool full) {
  if (info.is_null()) return;
  game_info_.BatchSet(info);
  state_ = ReadGameState(game_info_);
  const GameState& state = state_;
  if (!full) seat_.NoteServerMoves(state.hands_count);
  if (full) {
    record_ = std::make_unique<sgf::Kifu>(sgf::ParseSgf(state.sgf));
    record_->Last();
    first_seen_ = std::chrono::system_clock::now();
  }
  PublishGame();
  if (full) {
    seat_.SetUp({state.sgf, state.board_size, state.black_read_time, state.read_sec_time,
                 state.read_sec_limit, state.hands_count});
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

// A move the record cannot take (one the server sent twice) leaves it as it is.
void GameSync::RecordMove(const sgf::Stone& stone) {
  if (record_->Play(stone)) PublishGame();
}

void GameSync::PublishGame() {
  const GameState& state = state_;
  const archive::FinishedGame record = Finished();
  status_.PublishGame(
      status::GameState{.room = record.room,
                        .own_colour = record.own_colour,
                        .black_name = record.black_name,
                        .white_name = record.white_name,
                        .board_size = record.board_size,
                        .komi = record.komi,
                        .moves = record.moves,
                        .position = status::BoardRows(record_->CurPos),
                        .to_move = state.cur_color == -1 ? sgf::W : sgf::B,
                        .black_clock = {.seconds_left = static_cast<double>(state.black_read_time),
                                        .periods_left = state.black_periods_left},
                        .white_clock = {.seconds_left = static_cast<double>(state.white_read_time),
                                        .periods_left = state.white_periods_left},
                        .engine_thinking_since = seat_.ThinkingSince()});
}

// Saves the finished game and counts it; a failed save is logged and play goes on.
void GameSync::ArchiveGame(const archive::FinishedGame& game, bool won) {
  if (auto saved = games_.Save(game); !saved) {
    utils::Log("the finished game could not be saved:", saved.error().text);
  }
  status_.CountFinishedGame(won, game.ending);
}

// The game in progress as the archive takes it, from the server's game information and the
// moves the server sent.
archive::FinishedGame GameSync::Finished() const {
  const GameState& state = state_;
  const archive::Ending ending = EndingOf(state.result_desc);
  return {.room = link_.Room(),
          .started = state.start_time > 0 ? std::chrono::system_clock::from_time_t(state.start_time)
                                          : first_seen_,
          .ended = std::chrono::system_clock::now(),
          .board_size = static_cast<int32_t>(state.board_size),
          .komi = state.komi,
          .handicap_stones = record_->Root->Steup,
          .black_name = state.black_name,
          .white_name = state.white_name,
          .own_colour = state.role == -1 ? sgf::W : sgf::B,
          .result = ResultText(state.result, ending),
          .ending = ending,
          .moves = record_->MovesToCurrent()};
}

MoveOrder GameSync::OrderFor(const GameState& state) const {
  return {.colour = state.cur_color,
          .hands_count = state.hands_count,
          .board_size = state.board_size,
          .room = link_.Room(),
          .start = Clock::now(),
          .clock = state.own_clock};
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
  const archive::FinishedGame finished = Finished();
  const bool won = state_.result != 0 && state_.result == state_.role;
  link_.EmitWithEnvelope("leave_room");
  const int64_t byo_yomi = state_.read_sec_time;
  link_.SetRoom("0");
  game_info_.Clear();
  state_ = {};
  record_ = std::make_unique<sgf::Kifu>();
  status_.PublishGame(std::nullopt);
  // Saved once the room is left, so that a move the engine is still thinking about is not sent.
  ArchiveGame(finished, won);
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
