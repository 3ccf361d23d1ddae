// Game-state synchronisation: the ordered events, the one record of the game, the engine's orders
// and the check on their answers, and the steps at the start and end of a game.

#include "rtgame/game_sync.h"

#include <utility>

#include "go/sgf_reader.h"
#include "rtgame/core/game_end.h"
#include "rtgame/core/requests.h"
#include "rtgame/core/saved_moves.h"
#include "rtgame/duration_text.h"
#include "rtgame/forced_count.h"
#include "user/refresh.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kReadySeconds = 3;

// The board and the log line of a move the engine made.
void ReportMove(const sgf::Position& board, const EngineAnswer& answer) {
  board.PrintBoard();
  utils::Log("AI MOVE:", answer.text, "Thinking Time：",
             FormatDuration(Clock::now() - answer.start));
}

// The engine's view of the saved moves as the summary of a game takes it.
std::vector<archive::AnalysedMove> AnalysedMoves(const std::vector<gtp::Analysis>& analyses) {
  std::vector<archive::AnalysedMove> analysed;
  for (const gtp::Analysis& analysis : analyses) {
    analysed.push_back({.win_rate = analysis.win_rate, .score_lead = analysis.score_lead});
  }
  return analysed;
}

}  // namespace

GameSync::GameSync(SyncEndpoints endpoints, config::ConfigStore& config, user::Session& session,
                   Link& link, Room& room, EngineSeat& seat, Lobby& lobby, GameRequests& requests,
                   Pauses& pauses, status::StatusBoard& status, const archive::GameArchive& games)
    : endpoints_(std::move(endpoints)),
      config_(config),
      session_(session),
      link_(link),
      room_(room),
      seat_(seat),
      lobby_(lobby),
      requests_(requests),
      pauses_(pauses),
      status_(status),
      games_(games),
      record_(std::make_unique<sgf::Kifu>()) {}

// The ordered worker stops first: its last job may still hand work to the errands.
GameSync::~GameSync() {
  worker_.Stop();
  errands_.Stop();
}

const std::map<std::string, GameSync::Applier>& GameSync::Appliers() {
  static const std::map<std::string, Applier> appliers = {
      {"init", &GameSync::OnInit},
      {"update_game", &GameSync::OnUpdateGame},
      {"area_scoring", &GameSync::OnAreaScoring},
      {"move", &GameSync::OnMove},
      {"waiting", &GameSync::OnWaiting},
      {"userinfo", &GameSync::OnUserInfo},
      {"unauthorized", &GameSync::OnUnauthorized},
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

void GameSync::RequestRoom(std::string room) {
  worker_.Post([this, room = std::move(room)] { EnterRoom(room); });
}

void GameSync::Reload(std::function<void()> then) {
  errands_.Post([this, then = std::move(then)] {
    user::ReloadAndLogIn(
        endpoints_.login, config_, session_, [this] { link_.LoginIfPending(); }, LoginRetry());
    then();
  });
}

// The workers hand jobs to each other (the ordered worker to errands and back): twice round
// covers every chain they start.
void GameSync::WaitIdle() {
  for (int round = 0; round < 2; ++round) {
    worker_.WaitIdle();
    errands_.WaitIdle();
  }
  worker_.WaitIdle();
}

// ---- Events ---------------------------------------------------------------------------------

void GameSync::OnUpdateGame(const utils::Message& payload) { Synchronise(payload, false); }

void GameSync::OnWaiting(const utils::Message& payload) {
  if (auto room = ReadWaitingRoom(payload)) EnterRoom(*room);
}

void GameSync::OnUserInfo(const utils::Message& payload) {
  lobby_.OnUserInfo(payload);
  EnterRoom(room_.Id());
}

// The token is no longer good: the account logs in again, once, however often the server says so
// meanwhile, unless automatic login is off. Until then nothing that needs a session goes out.
void GameSync::OnUnauthorized(const utils::Message& payload) {
  const bool logs_in_again = config_.Snapshot().User.Auto;
  utils::Log("the real-time server refused the login token (" + ReadRefusalMessage(payload) +
             (logs_in_again ? "): logging the account in again"
                            : "): automatic login is off, so the account stays logged out"));
  lobby_.OnLoginRefused();
  if (renewing_.exchange(true)) return;
  if (logs_in_again) {
    session_.BeginLogin();
  } else {
    session_.Clear();
  }
  errands_.Post([this] {
    user::AutoLogin(
        endpoints_.login, config_, session_, [this] { ReturnAfterLogin(); }, LoginRetry());
    renewing_ = false;
  });
}

// On the errands worker, logged in again: a platform restarted meanwhile may have lost the game in
// progress, so its room is entered again only while the account's list holds it.
void GameSync::ReturnAfterLogin() {
  const std::string room = room_.Id();
  const bool kept = room == Room::kLobby || lobby_.StillListed(room);
  worker_.Post([this, room, kept] {
    if (!kept && room_.Id() == room) AbandonGame();
    // The real-time login waits for a connection: never on the ordered worker.
    errands_.Post([this] { link_.Login(); });
  });
}

// The server no longer has the game: it is left without a word to it, and not saved, since it
// did not finish.
void GameSync::AbandonGame() {
  utils::Logf("the game in room {} is no longer on the server: back to the lobby\n", room_.Id());
  ResetToLobby();
}

void GameSync::OnInit(const utils::Message& payload) {
  if (room_.InLobby()) {
    lobby_.OnLobbyInit();
    return;
  }
  if (const utils::Json* game_info = ReadInitGameInfo(payload)) Synchronise(*game_info, true);
}

void GameSync::OnAreaScoring(const utils::Message& payload) {
  if (auto cn = ReadCountingRequest(payload)) requests_.AnswerCounting(*cn, state_, room_.Id());
  if (const utils::Json* update = ReadScoringUpdate(payload)) Synchronise(*update, false);
}

void GameSync::OnMove(const utils::Message& payload) {
  const std::optional<MoveEvent> move = ReadMoveEvent(payload);
  if (!move) return;
  if (move->colour == state_.role) {
    // The play client's own move, echoed: the record took it when it was sent, unless an
    // "init" older than the move set the record back since.
    if (record_->MovesToCurrentNode() < move->number) RecordMove(move->Stone());
    return;
  }
  RecordMove(move->Stone());
  SetColourToMove(game_info_, sgf::Opposite(move->colour));
  state_ = ReadGameState(game_info_);
  PublishGame();
  OrderMove(move->Vertex(state_.board_size));
}

void GameSync::Synchronise(const utils::Message& info, bool full) {
  if (info.is_null()) return;
  game_info_.BatchSet(info);
  state_ = ReadGameState(game_info_);
  const GameState& state = state_;
  if (full) {
    record_ = std::make_unique<sgf::Kifu>(sgf::ParseSgf(state.sgf));
    record_->Last();
    first_seen_ = std::chrono::system_clock::now();
  }
  PublishGame();
  if (full) {
    // The engine is set up from scratch once per game; a later "init" (after a reconnect) only
    // brings it up to date, unless its board no longer holds the game.
    seat_.Take(OrderFor(!engine_set_up_), {});
    engine_set_up_ = true;
    if (state.status == GameStatus::kNotStarted) Ready();
  }
  if (!pending_) requests_.PrintGameInfo(game_info_);
  if (state.status == GameStatus::kPlaying) CheckStatus();
  if (auto line = core::WelcomeLine(config_.Snapshot().Welcome, state.hands_count)) {
    requests_.SendChatContent(line->text, line->hand, state, room_.Id());
  }
  if (state.OurTurn() && (state.hands_count == 0 || full)) {
    StartMove();
  } else if (state.status == GameStatus::kFinished) {
    DeleteGame();
    LeaveRoom();
  }
}

void GameSync::EnterRoom(const std::string& room) {
  utils::Log("entring room,Room Id：", room);
  if (room != room_.Id()) LeaveGame();
  room_.Enter(room);
  status_.PublishPlace({.in_room = room != Room::kLobby, .room = room});
  Emit(core::EnterRoom{});
}

// The orders of the game left are no longer wanted, and a new game starts with no move pending.
void GameSync::LeaveGame() {
  game_left_.request_stop();
  game_left_ = std::stop_source();
  pending_.reset();
  sent_.reset();
  engine_set_up_ = false;
  given_up_by_ = archive::GivenUpBy::kEngine;
  bot_win_rates_.clear();
  analysis_chat_.StartOver();
}

// ---- The record and the engine --------------------------------------------------------------

// The turn the game state gives the play client now: none while it is not its turn to play.
std::optional<Ticket> GameSync::Turn() const {
  return TurnOf(state_, record_->MovesToCurrentNode(), ColourToMove(), room_.Id(),
                link_.Connections());
}

// The colour to move: the record's once it holds a move; before that the server's (after
// handicap stones white moves first, while a freshly read record always says black).
std::optional<sgf::Colour> GameSync::ColourToMove() const {
  if (record_->MovesToCurrentNode() > 0) return record_->CurColor();
  return state_.cur_color;
}

EngineOrder GameSync::OrderFor(bool fresh) const {
  std::vector<sgf::Stone> setup = record_->Root()->Steup;
  const config::Config config = config_.Snapshot();
  const bool tells_komi = config::TellsEngineKomi(config);
  return {.fresh = fresh,
          .board = {.size = record_->Size(),
                    .board_size = state_.board_size,
                    .setup = std::move(setup),
                    .moves = record_->MovesToCurrent(),
                    .komi = tells_komi ? std::optional<double>(GameKomi()) : std::nullopt},
          .clock = {.main_time = state_.black_read_time,
                    .byo_yomi = state_.read_sec_time,
                    .periods = state_.read_sec_limit},
          .position = record_->CurPos(),
          .move = std::nullopt,
          .settings = SeatSettingsOf(config)};
}

// The komi the server gives the game; its record's when the game information has none.
double GameSync::GameKomi() const { return state_.komi_given ? state_.komi : record_->Komi(); }

// The engine's move when it is the play client's turn with no move of the opponent to answer;
// none while a move is under way, or when the record says the other colour is to move.
void GameSync::StartMove() {
  if (pending_ || ColourToMove() != state_.cur_color) return;
  OrderMove(std::nullopt);
}

void GameSync::OrderMove(std::optional<std::string> opponent_vertex) {
  const std::optional<Ticket> turn = Turn();
  // A move already sent for this turn on this connection: an "init" older than it set the
  // record back, and the server, which has the move, would refuse a second one.
  const std::optional<sgf::Colour> colour = ColourToMove();
  if (!turn || !colour || !IsCurrent(*turn, turn, sent_)) return;
  pending_ = turn;
  EngineOrder order = OrderFor(false);
  order.move = MoveRequest{.ticket = *turn,
                           .colour = *colour,
                           .late = state_.hands_count > 3 * state_.board_size,
                           .start = Clock::now(),
                           .clock = state_.own_clock,
                           .opponent_vertex = std::move(opponent_vertex),
                           .game_left = game_left_.get_token()};
  seat_.Take(std::move(order), [this](EngineAnswer answer) {
    worker_.Post([this, answer = std::move(answer)] { OnAnswer(answer); });
  });
}

void GameSync::OnAnswer(const EngineAnswer& answer) {
  if (pending_ == answer.ticket) pending_.reset();
  if (stale_move_ == answer.ticket) EndStaleMove();
  if (IsCurrent(answer.ticket, Turn(), sent_)) Send(answer);
  if (answer.answers_opponent) requests_.Chat(state_, room_.Id());
}

// Sends a current answer; a move or pass enters the record.
void GameSync::Send(const EngineAnswer& answer) {
  using Kind = EngineAnswer::Kind;
  const std::optional<Ticket> turn = Turn();
  switch (answer.kind) {
    case Kind::kNone:
      return;
    case Kind::kResign:
      return Resign(turn, answer.given_up_by);
    case Kind::kCount:
      sent_ = turn;
      given_up_by_ = answer.given_up_by;
      ForcedCount([] {});
      return;
    case Kind::kPlay:
    case Kind::kPass:
      break;
  }
  if (ResignsByPolicy(answer)) return Resign(turn, archive::GivenUpBy::kResignPolicy);
  if (!record_->Play(answer.move)) return;
  if (answer.analysis) move_analyses_[record_->MovesToCurrentNode()] = *answer.analysis;
  sent_ = turn;
  PublishGame();
  const sgf::Position board = record_->CurPos();
  if (answer.kind == Kind::kPass) {
    ForcedCount([board, answer] { ReportMove(board, answer); });
  } else {
    const sgf::Stone& move = answer.move;
    Emit(core::PlayMove{
        .x = move.X, .y = move.Y, .colour = answer.colour, .turn = answer.ticket.turn});
    ReportMove(board, answer);
  }
  if (answer.analysis) ChatAnalysis(*answer.analysis);
}

void GameSync::Resign(const std::optional<Ticket>& turn, archive::GivenUpBy by) {
  sent_ = turn;
  given_up_by_ = by;
  utils::Log("Automatic give up");
  Emit(core::GiveUp{});
}

// Whether the operator's resign policy gives the game up on the engine's view of the move it
// answered with, rather than sending the move; logs why when it does.
bool GameSync::ResignsByPolicy(const EngineAnswer& answer) {
  const int64_t move_number = answer.ticket.turn;
  bot_win_rates_[move_number] =
      answer.analysis ? std::optional<double>(answer.analysis->win_rate) : std::nullopt;
  const auto why =
      core::PolicyResignation(config_.Snapshot().Analysis, bot_win_rates_, move_number);
  if (!why) return false;
  utils::Log(*why);
  status_.CountPolicyResignation();
  return true;
}

// The engine's view of the move just sent, in the game's chat when the operator asks for it and
// the last such line is old enough. It goes out after the move, which it never holds up.
void GameSync::ChatAnalysis(const gtp::Analysis& analysis) {
  const Clock::duration interval = pauses_.Second() * config_.Snapshot().Analysis.ChatInterval;
  if (auto line = analysis_chat_.LineFor(analysis, interval, Clock::now())) {
    requests_.SendChatContent(*line, record_->MovesToCurrentNode(), state_, room_.Id());
  }
}

// A move the record cannot take (one the server sent twice) leaves it as it is.
void GameSync::RecordMove(const sgf::Stone& stone) {
  if (record_->Play(stone)) PublishGame();
}

// Asks the scoring service to count the record as it stands and sends its verdict, on the
// errands worker; then runs `then` there.
void GameSync::ForcedCount(std::function<void()> then) {
  errands_.Post([this, sgf = record_->ToCurSgf(), room = room_.Id(), left = game_left_.get_token(),
                 then = std::move(then)] {
    if (auto result = CountGame(endpoints_.score, sgf, pauses_, left)) {
      utils::Log("force to count");
      link_.Send(room, core::FinalScore{*result});
    }
    then();
  });
}

// ---- Steps of a game ------------------------------------------------------------------------

// Tells the server that the play client is ready to start, 3 s from now and once the engine is
// loaded and set up for the game (a replacement for a hung engine may take long to load, and the
// game's clock starts with "ready"), unless the game was left meanwhile or has started: after a
// reconnect the "ready" sent on the old connection may have been counted, and the game then
// starts during the pause.
void GameSync::Ready() {
  utils::Log("sending ready to server");
  auto due = std::make_shared<ReadyDue>();
  const std::stop_token left = game_left_.get_token();
  seat_.WhenSetUp([this, due, left] {
    worker_.Post([this, due, left] {
      due->engine_set_up = true;
      SendReadyWhenDue(*due, left);
    });
  });
  worker_.PostAfter(pauses_.Second() * kReadySeconds, [this, due, left] {
    due->paused = true;
    if (!due->engine_set_up && !left.stop_requested()) {
      utils::Log("\"ready\" waits for the engine to be loaded and set up");
    }
    SendReadyWhenDue(*due, left);
  });
}

void GameSync::SendReadyWhenDue(const ReadyDue& due, const std::stop_token& left) {
  if (!due.paused || !due.engine_set_up || left.stop_requested()) return;
  if (state_.status == GameStatus::kNotStarted) Emit(core::Ready{});
}

// Asks the server to check presence again when it marks the play client's colour as away.
void GameSync::CheckStatus() {
  if (state_.WeAreAway()) Emit(core::CheckStatus{});
}

void GameSync::DeleteGame() { Emit(core::DeleteGame{}); }

// Leaves the finished game: "leave_room", back to the lobby, the game counted; then, off the
// ordered worker, the game saved, the configuration read again and, with automatic login on, the
// account logged in again; then the lobby (see ReturnToLobby). With automatic login off the play
// client stays where it is, logged out.
void GameSync::LeaveRoom() {
  utils::Logf("Game Over，Exit Room ：{} Result:{}\n", room_.Id(), state_.result_desc);
  const archive::FinishedGame finished = Finished();
  const bool won = state_.result && state_.result == state_.role;
  const int64_t period = state_.read_sec_time;
  stale_move_ = pending_;
  Emit(core::LeaveRoom{});
  ResetToLobby();
  status_.CountFinishedGame(won, finished.ending);
  errands_.Post([this, finished] { SaveGame(finished); });
  errands_.Post([this, period] {
    user::ReloadAndLogIn(
        endpoints_.login, config_, session_, [this, period] { ReturnToLobby(period); },
        LoginRetry());
  });
}

// On the errands worker, logged in again. A redial during the login kept its "login" pending: it
// goes out now, and the server's "userinfo" enters the lobby. Otherwise the lobby is entered,
// once the engine has given up the move it was thinking about when the game ended, or a byo-yomi
// period (`period` seconds) later: until then it would hold up the next game's set-up.
void GameSync::ReturnToLobby(int64_t period) {
  if (link_.LoginIfPending()) return;
  worker_.Post([this, period] {
    lobby_due_ = true;
    if (!stale_move_) return EnterLobbyIfDue();
    worker_.PostAfter(pauses_.Second() * period, [this] { EnterLobbyIfDue(); });
  });
}

void GameSync::EnterLobbyIfDue() {
  if (std::exchange(lobby_due_, false)) EnterRoom(std::string(Room::kLobby));
}

// The answer to the move the engine was thinking about when its game ended has come back.
void GameSync::EndStaleMove() {
  stale_move_.reset();
  EnterLobbyIfDue();
}

// The game in progress is gone: back in the lobby with no game state.
void GameSync::ResetToLobby() {
  LeaveGame();
  room_.Enter(std::string(Room::kLobby));
  game_info_.Clear();
  state_ = {};
  record_ = std::make_unique<sgf::Kifu>();
  move_analyses_.clear();
  status_.PublishGame(std::nullopt);
}

// The account login's retries, in the play client's seconds, ending when it shuts down.
user::RetryPolicy GameSync::LoginRetry() const {
  user::RetryPolicy retry;
  for (auto& wait : retry.waits) wait = pauses_.Second() * (wait / std::chrono::seconds(1));
  retry.stop = pauses_.Token();
  return retry;
}

void GameSync::Emit(const core::Command& command) { link_.Send(room_.Id(), command); }

// Runs several times a move, so it reads the record's moves once and none of the rest of what a
// finished game keeps (comments, analysis), though it shows the same moves.
void GameSync::PublishGame() {
  const GameState& state = state_;
  std::vector<sgf::Stone> moves = record_->MovesToCurrent();
  std::erase_if(moves,
                [&state](const sgf::Stone& move) { return core::IsOwnPass(move, state.role); });
  status_.PublishGame(
      status::LiveGame{.room = room_.Id(),
                       .own_colour = state.OwnColour(),
                       .black_name = state.black_name,
                       .white_name = state.white_name,
                       .board_size = static_cast<int32_t>(state.board_size),
                       .komi = state.komi,
                       .moves = std::move(moves),
                       .position = status::BoardRows(record_->CurPos()),
                       .to_move = state.ToMove(),
                       .black_clock = {.seconds_left = static_cast<double>(state.black_read_time),
                                       .periods_left = state.black_periods_left},
                       .white_clock = {.seconds_left = static_cast<double>(state.white_read_time),
                                       .periods_left = state.white_periods_left},
                       .engine_thinking_since = std::nullopt,
                       .analysis = std::nullopt});
}

// Saves the finished game; a failed save is logged and play goes on.
void GameSync::SaveGame(const archive::FinishedGame& game) {
  if (auto saved = games_.Save(game); !saved) {
    utils::Logf("the finished game could not be saved (room {}): {}\n", game.room,
                saved.error().text);
  }
}

// The game in progress as the archive takes it, from the server's game information and the
// record.
archive::FinishedGame GameSync::Finished() const {
  const GameState& state = state_;
  const archive::Ending ending = core::EndingOf(state.result_desc);
  core::SavedMoves saved = core::MovesToSave(record_->MovesToCurrent(), move_analyses_, state.role);
  return {.room = room_.Id(),
          .started = state.start_time > 0 ? std::chrono::system_clock::from_time_t(state.start_time)
                                          : first_seen_,
          .ended = std::chrono::system_clock::now(),
          .board_size = static_cast<int32_t>(state.board_size),
          .komi = state.komi,
          .handicap_stones = record_->Root()->Steup,
          .black_name = state.black_name,
          .white_name = state.white_name,
          .own_colour = state.OwnColour(),
          .result = core::ResultText(state.result, ending),
          .ending = ending,
          .given_up_by = given_up_by_,
          .moves = std::move(saved.moves),
          .comments = std::move(saved.comments),
          .analysis = archive::Summarise(AnalysedMoves(saved.analyses)),
          .engine = status_.Read().engine.command_line};
}

}  // namespace orvex::rtgame
