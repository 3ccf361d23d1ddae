// The engine seat: the engine, the record, the replay and the move cycle.

#include "rtgame/engine_seat.h"

#include <algorithm>
#include <cctype>

#include "gtp/sgf/sgf_reader.h"
#include "gtp/time_left.h"
#include "rtgame/duration_text.h"
#include "rtgame/vertex.h"
#include "utils/httpclient/httpclient.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr char kThinkingBanner[] = ".........................AI Thinking......................\n";

// How often an answer that is no playable move is answered by a replay and a new request before
// the game is resigned.
constexpr int kMaxRequestsAgain = 3;

// An engine that ends this soon after starting, this many times in a row, is restarted only once
// a minute from then on.
constexpr int64_t kQuickDeathSeconds = 10;
constexpr int kQuickDeathsBeforeSlowing = 3;
constexpr int64_t kSlowRestartSeconds = 60;

// A move whose engine ran out of time is asked for this many times at most.
constexpr int kTriesPerMove = 2;
// Less time than this left on the clock once an engine ran out of time is too little to start a
// new one, replay the game and think: the game is ended at once, while the message still arrives
// in time.
constexpr std::chrono::seconds kShortestRetry{5};
// A hung engine is not reading its input: it gets this long after each stage of the stop.
constexpr std::chrono::milliseconds kHungEngineGrace{500};

// Pauses before the scoring request is sent again.
constexpr int64_t kScoreRetrySeconds[] = {1, 2, 4};

// The engine's main time and byo-yomi period for a game, capped by the configured limits (a
// negative limit caps nothing).
struct EngineClock {
  int main = 0;
  int byo = 0;
};

EngineClock ClockFor(const GameSetUp& game, const config::GameConfig& limits) {
  int64_t main = game.black_read_time;
  int64_t byo = game.read_sec_time - 5;
  if (byo < 0) byo = game.read_sec_time;
  if (limits.MainTime >= 0 && limits.MainTime < main) main = limits.MainTime;
  if (limits.ByoYomiTime >= 0 && limits.ByoYomiTime < byo) byo = limits.ByoYomiTime;
  return {static_cast<int>(main), static_cast<int>(byo)};
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool Contains(const std::string& text, const char* word) {
  return Upper(text).find(word) != std::string::npos;
}

bool IsPass(const sgf::Stone& move) { return move.X == -1 && move.Y == -1; }

bool OnBoard(const sgf::Stone& move, int32_t size) {
  return move.X >= 0 && move.Y >= 0 && move.X < size && move.Y < size;
}

void PrintToConsole(std::string_view text) { utils::PrintChannel().Write(text); }

}  // namespace

EngineSeat::EngineSeat(std::string score_url, const config::ConfigStore& config, Link& link,
                       Pauses& pauses, status::StatusBoard& status)
    : score_url_(std::move(score_url)),
      config_(config),
      link_(link),
      pauses_(pauses),
      status_(status),
      sgfTool_(std::make_unique<sgf::Kifu>()) {
  sgfTool_->Last();
}

EngineSeat::~EngineSeat() { StopEngine(); }

utils::Status EngineSeat::LoadGTP() {
  const std::string command_line = config_.Snapshot().GTPPath;
  if (command_line.empty()) {
    utils::Log("loading gtp error , client is null");
    return {};
  }
  utils::Log("loading gtp");
  auto connection = gtp::NewConnectionByPath(command_line);
  if (!connection) return connection.error();
  const int64_t pid = (*connection)->Pid();
  // Every exchange but "genmove", which gets the move's deadline, needs no thinking.
  std::shared_ptr<gtp::GTPClient> client =
      gtp::NewGtpClient(std::move(*connection), kShortCommandDeadline);
  std::shared_ptr<gtp::GTPClient> replaced;
  {
    std::lock_guard lock(engine_mutex_);
    replaced = std::exchange(gtp_, std::move(client));
    engine_started_ = Clock::now();
  }
  PublishEngine([&](status::EngineState& engine) {
    engine.command_line = command_line;
    engine.pid = pid;
    engine.started = std::chrono::system_clock::now();
  });
  // No engine is ever left running behind the play client's back.
  if (replaced) replaced->Conn().Stop();
  utils::Log("loaded gtp success");
  return {};
}

void EngineSeat::StopEngine() {
  if (auto engine = Engine()) engine->Conn().Stop();
}

std::shared_ptr<gtp::GTPClient> EngineSeat::Engine() const {
  std::lock_guard lock(engine_mutex_);
  return gtp_;
}

std::optional<std::chrono::system_clock::time_point> EngineSeat::ThinkingSince() const {
  std::lock_guard lock(engine_mutex_);
  return thinking_since_;
}

void EngineSeat::PublishEngine(const std::function<void(status::EngineState&)>& change) {
  status::EngineState engine;
  {
    std::lock_guard lock(engine_mutex_);
    change(engine_state_);
    engine = engine_state_;
  }
  status_.PublishEngine(engine);
}

// The engine's answer to "genmove" within `deadline`, with the time it thought published while it
// thinks and recorded once it has answered.
std::optional<std::string> EngineSeat::AskEngine(gtp::GTPClient& engine, int64_t colour,
                                                 std::chrono::milliseconds deadline) {
  const auto asked = std::chrono::system_clock::now();
  {
    std::lock_guard lock(engine_mutex_);
    thinking_since_ = asked;
  }
  status_.PublishThinking(asked);
  auto reply = engine.GenMove(colour == 1 ? "B" : "W", deadline);
  const auto answered = std::chrono::system_clock::now();
  {
    std::lock_guard lock(engine_mutex_);
    thinking_since_.reset();
  }
  status_.PublishThinking(std::nullopt);
  if (!reply) return std::nullopt;
  status_.RecordThinking(answered - asked);
  PublishEngine([answered](status::EngineState& state) { state.last_answer = answered; });
  return *reply;
}

void EngineSeat::SetUp(GameSetUp game) {
  server_moves_ = game.hands_count;
  worker_.Post([this, game = std::move(game)] {
    game_ = game;
    sgfTool_ = std::make_unique<sgf::Kifu>(sgf::ParseSgf(game_.sgf));
    sgfTool_->Last();
    synced_engine_.reset();
    if (auto engine = Engine()) ReplayInto(engine);
  });
}

bool EngineSeat::StartMove(MoveOrder order) {
  if (isMove_.exchange(true)) return false;
  worker_.Post([this, order = std::move(order)] {
    if (ColourToMove(order) == order.colour) {
      GenMove(order);
    } else {
      isMove_ = false;
    }
  });
  return true;
}

void EngineSeat::NoteServerMoves(int64_t count) { server_moves_ = count; }

void EngineSeat::RecordOwnMove(sgf::Stone stone, int64_t number) {
  worker_.Post([this, stone, number] {
    if (sgfTool_->MovesToCurrentNode() >= number) return;
    if (sgfTool_->Play(stone)) synced_engine_.reset();
  });
}

void EngineSeat::AnswerOpponent(OpponentMove move, MoveOrder order, std::function<void()> then) {
  worker_.Post([this, move = std::move(move), order = std::move(order), then = std::move(then)] {
    (void)sgfTool_->Play(move.stone);
    sgfTool_->CurPos.PrintBoard(PrintToConsole);
    if (auto engine = Engine()) (void)engine->Move(move.colour_word, move.vertex);
    utils::Log("Opponent Play:", move.vertex);
    GenMove(order);
    then();
  });
}

// The engine's board from scratch: the record's setup stones as moves, each answered by a white
// pass (so handicap stones need no handicap command), then the current line, then the clock.
// Answers are not looked at: a refused command leaves the engine as it is, and the next full
// synchronisation rebuilds it.
void EngineSeat::ReplayInto(const std::shared_ptr<gtp::GTPClient>& engine) {
  const int32_t size = sgfTool_->Size;
  (void)engine->ClearBoard();
  (void)engine->BoardSize(static_cast<int>(game_.board_size));
  for (const sgf::Stone& stone : sgfTool_->Root->Steup) {
    (void)engine->Move(ColourWord(stone.C), Vertex(stone, size));
    (void)engine->Move("W", "pass");
  }
  std::vector<const sgf::Node*> line;
  for (const sgf::Node* node = sgfTool_->CurNode; node != nullptr && node->Parent != nullptr;
       node = node->Parent) {
    line.push_back(node);
  }
  for (auto node = line.rbegin(); node != line.rend(); ++node) {
    (void)engine->Move(ColourWord((*node)->C), Vertex(**node, size));
  }
  SetClock(*engine);
  synced_engine_ = engine;
}

void EngineSeat::SetClock(gtp::GTPClient& engine) {
  const EngineClock clock = ClockFor(game_, config_.Snapshot().Game);
  const int periods = static_cast<int>(game_.read_sec_limit);
  if (engine.KnowCommand("kgs-time_settings")) {
    utils::Logf("kgs-time_settings is {} {} {}\n", clock.main, clock.byo, periods);
    (void)engine.KGSTimeSetting(clock.main, clock.byo, periods);
  } else {
    utils::Logf("time_settings is {} {} {}\n", clock.main, clock.byo, 1);
    (void)engine.TimeSetting(clock.main, clock.byo, 1);
  }
}

// Ends with isMove clear, whatever happened.
void EngineSeat::GenMove(const MoveOrder& order) {
  int requests_again = 0;
  int overruns = 0;
  while (true) {
    utils::Print(kThinkingBanner);
    isMove_ = true;
    const int64_t colour = ColourToMove(order);
    utils::Print(std::to_string(colour) + "\n");
    auto engine = Engine();
    if (!engine) {
      utils::Log("no engine is loaded (the \"gtp\" setting is empty): the game is left unanswered");
      break;
    }
    if (AlreadySent(order)) break;
    if (synced_engine_.lock() != engine) ReplayInto(engine);
    if (engine->Conn().LastOverrun()) {  // a set-up or replay command hung
      if (!ReplaceHungEngine(*engine, order, ++overruns)) break;
      continue;
    }
    const std::chrono::milliseconds time_to_think = TimeToThink(order);
    if (time_to_think <= std::chrono::milliseconds::zero()) {
      EndOnEngineTimeout(order.room, "no time is left to ask the engine for a move");
      break;
    }
    TellTimeLeft(*engine, colour, order);
    auto reply = AskEngine(*engine, colour, time_to_think);
    if (!reply) {
      const bool ask_again = engine->Conn().LastOverrun()
                                 ? ReplaceHungEngine(*engine, order, ++overruns)
                                 : RecoverEngine(order.room);
      if (!ask_again) break;
      continue;
    }
    std::string answer = *reply;
    utils::Print("AI Output Info: " + answer + " <nil>\n");
    if (Contains(answer, "RESIGN")) {
      GiveUp();
      break;
    }
    if (link_.Room() != order.room) break;  // the game was left while the engine thought
    if (ServerHoldsNextMove(order)) {
      // Set up from an "init" older than a move already sent, the engine answered for a move
      // the server has taken meanwhile; sending it would be refused. Its board now differs
      // from the record, so it is replayed before the next move.
      utils::Log("the server already holds the move the engine answered; the answer is dropped");
      synced_engine_.reset();
      break;
    }
    auto move = ChooseMove(answer, static_cast<int32_t>(colour), order);
    if (!move) {
      if (requests_again == kMaxRequestsAgain) {
        utils::Log("the engine answered", requests_again + 1,
                   "times in a row with no playable move; resigning the game");
        GiveUp();
        break;
      }
      ++requests_again;
      utils::Log("the engine's answer is not a playable move:", answer,
                 "- replaying the game into the engine and asking again");
      ReplayInto(engine);
      continue;
    }
    if (Contains(answer, "PASS")) {
      ForcedCount(order.room);
    } else {
      const int64_t number = MoveNumber(order);
      last_sent_ = {order.room, number, link_.Connections(), *move};
      Move({{"x", move->X}, {"y", move->Y}, {"c", std::to_string(colour)}, {"mcnt", number}});
    }
    sgfTool_->CurPos.PrintBoard(PrintToConsole);
    utils::Log("AI MOVE:", answer, "Thinking Time：", FormatDuration(Clock::now() - order.start));
    break;
  }
  isMove_ = false;
}

int64_t EngineSeat::ColourToMove(const MoveOrder& order) const {
  if (sgfTool_->MovesToCurrentNode() > 0) return sgfTool_->CurColor;
  return order.colour;
}

// The number of the move just recorded: one more than the server had counted, unless the record,
// which holds every move played, is further on (a "move" the server sent without an
// "update_game" before it).
int64_t EngineSeat::MoveNumber(const MoveOrder& order) const {
  return std::max(order.hands_count + 1, sgfTool_->MovesToCurrentNode());
}

// The number the move the engine is asked for will have.
int64_t EngineSeat::NextMoveNumber(const MoveOrder& order) const {
  return std::max(order.hands_count, sgfTool_->MovesToCurrentNode()) + 1;
}

bool EngineSeat::ServerHoldsNextMove(const MoveOrder& order) const {
  return server_moves_.load() >= NextMoveNumber(order);
}

// Whether this turn's move has gone out already on the connection still open: an "init" the
// server sent before that move reached it set the record back a move. The connection delivers in
// order, so the server has the move and would refuse a second one; the engine is not asked again.
// The move goes back into the record, and the engine is brought up to date before its next move.
// A move sent on a connection that has since dropped may never have arrived: it is asked again.
bool EngineSeat::AlreadySent(const MoveOrder& order) {
  if (!last_sent_ || last_sent_->room != order.room ||
      last_sent_->connection != link_.Connections() ||
      last_sent_->number != NextMoveNumber(order)) {
    return false;
  }
  utils::Log("this turn's move was sent already; waiting for the server to count it");
  if (sgfTool_->Play(last_sent_->stone)) synced_engine_.reset();
  return true;
}

// The move an answer stands for, once the record has taken it; nullopt when the answer holds no
// move the record can take (no vertex early in the game, a point off the board, an occupied
// point, a ko retake, a suicide), which must never reach the server. Late in the game an answer
// without a vertex counts as a pass, and `answer` becomes "PASS".
std::optional<sgf::Stone> EngineSeat::ChooseMove(std::string& answer, int32_t colour,
                                                 const MoveOrder& order) {
  const int32_t size = sgfTool_->Size;
  auto parsed = sgf::ParseMove(answer, size);
  sgf::Stone move;
  if (parsed && !parsed->empty()) {
    move = parsed->front();
    if (!IsPass(move) && !OnBoard(move, size)) return std::nullopt;
  } else if (order.hands_count > 3 * order.board_size) {
    move = {-1, -1, 0};
    answer = "PASS";
  } else {
    return std::nullopt;
  }
  move.C = colour;
  if (!sgfTool_->Play(move)) return std::nullopt;
  return move;
}

// How long the engine may think about the move now: the deadline from the clock as the server
// reported it when the move was decided, less the time spent on the move since.
std::chrono::milliseconds EngineSeat::TimeToThink(const MoveOrder& order) const {
  const config::Config config = config_.Snapshot();
  const DeadlineSettings settings{.main_time = std::chrono::seconds(config.Game.MainTime),
                                  .cap = std::chrono::seconds(config.MoveDeadlineCap)};
  return MoveDeadline(order.clock, settings, SpentOn(order));
}

// The time gone since the move was decided, when the clock it carries was read.
std::chrono::milliseconds EngineSeat::SpentOn(const MoveOrder& order) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - order.start);
}

// Tells an engine that manages its own time what the play client has left, when the server's
// game information says it; an engine without "time_left" is told nothing.
void EngineSeat::TellTimeLeft(gtp::GTPClient& engine, int64_t colour, const MoveOrder& order) {
  const std::optional<StageLeft> left = TimeLeftInStage(order.clock, SpentOn(order));
  if (!left) return;
  (void)gtp::SendTimeLeft(engine, colour == 1 ? "B" : "W", left->seconds, left->periods,
                          kShortCommandDeadline);
}

// After an exchange with `engine` ran out of time: one line saying so; the game ended at once when
// this was the move's last try or too little time is left for another (before anything else, so
// that the message arrives in time); then a new engine in place of the hung one, into which the
// next request replays the game. True when the move is to be asked for again.
bool EngineSeat::ReplaceHungEngine(gtp::GTPClient& engine, const MoveOrder& order, int overruns) {
  const gtp::Overrun overrun = *engine.Conn().LastOverrun();
  utils::Logf(
      "the engine (pid {}) did not answer \"{}\" within {}; it is stopped and started again\n",
      engine.Conn().Pid(), overrun.command, FormatDuration(overrun.after));
  const bool in_game = link_.Room() == order.room;
  // A deadline the cap keeps short is no sign of a clock running out.
  const std::chrono::milliseconds enough = std::min<std::chrono::milliseconds>(
      kShortestRetry, std::chrono::seconds(config_.Snapshot().MoveDeadlineCap));
  const bool ask_again = overruns < kTriesPerMove && TimeToThink(order) >= enough;
  if (in_game && !ask_again) {
    EndOnEngineTimeout(order.room, overruns < kTriesPerMove
                                       ? "too little time is left to ask a new engine"
                                       : "the engine ran out of time twice on this move");
  }
  engine.Conn().Stop(kHungEngineGrace);
  PublishEngine([](status::EngineState& state) {
    ++state.deadlines_missed;
    ++state.restarts;
  });
  if (auto loaded = LoadGTP(); !loaded) {
    utils::Log("restarting the engine failed:", loaded.error().text);
  }
  return in_game && ask_again;
}

// Ends the game the way the settings say when the engine cannot give a move in time: resigned,
// or counted as it stands.
void EngineSeat::EndOnEngineTimeout(const std::string& room, std::string_view why) {
  if (config_.Snapshot().OnEngineTimeout == config::EngineTimeoutAction::kCount) {
    utils::Logf("{}; the game is counted as it stands\n", why);
    ForcedCount(room);
  } else {
    utils::Logf("{}; the game is resigned\n", why);
    GiveUp();
  }
}

// After a failed request for a move: a pause, then a restart when the engine has ended. False
// when the move is no longer wanted (the game was left, or the play client shuts down).
bool EngineSeat::RecoverEngine(const std::string& room) {
  if (!pauses_.Pause(1) || link_.Room() != room) return false;
  auto engine = Engine();
  if (engine && engine->Conn().IsRunning()) return true;
  return RestartEngine(room);
}

bool EngineSeat::RestartEngine(const std::string& room) {
  Clock::time_point started;
  {
    std::lock_guard lock(engine_mutex_);
    started = engine_started_;
  }
  const bool ended_quickly = Clock::now() - started < pauses_.Second() * kQuickDeathSeconds;
  quick_deaths_ = ended_quickly ? quick_deaths_ + 1 : 0;
  if (quick_deaths_ >= kQuickDeathsBeforeSlowing) {
    if (!restarts_slowed_) {
      utils::Log("the engine ended within", kQuickDeathSeconds, "s of starting",
                 kQuickDeathsBeforeSlowing, "times in a row; it is restarted once a minute now");
      restarts_slowed_ = true;
    }
    if (!pauses_.Pause(kSlowRestartSeconds) || link_.Room() != room) return false;
  } else {
    restarts_slowed_ = false;
  }
  utils::Log("the engine has ended; restarting it");
  PublishEngine([](status::EngineState& engine) { ++engine.restarts; });
  {
    // A start that fails counts as an engine that ended at once.
    std::lock_guard lock(engine_mutex_);
    engine_started_ = Clock::now();
  }
  if (auto loaded = LoadGTP(); !loaded)
    utils::Log("restarting the engine failed:", loaded.error().text);
  return true;
}

// Asks the scoring service to count the current line and reports its verdict. A failed request is
// sent again after 1, 2 and 4 s while the play client stays in the game; with no count at all,
// nothing is reported (a guessed result would misreport the game).
void EngineSeat::ForcedCount(const std::string& room) {
  const utils::Json body{{"sgf", sgfTool_->ToCurSgf()}, {"mode", 2}};
  std::optional<httpclient::HttpResponse> response;
  for (size_t attempt = 0;; ++attempt) {
    auto posted = httpclient::Post(score_url_, body);
    if (posted) {
      response = std::move(*posted);
      break;
    }
    utils::Log(posted.error().text);
    if (attempt == std::size(kScoreRetrySeconds)) {
      utils::Log("the scoring service could not count the game; no final score is sent");
      return;
    }
    if (!pauses_.Pause(kScoreRetrySeconds[attempt]) || link_.Room() != room) return;
  }
  if (response->Result.is_object()) response->Body = response->Result;
  utils::Log(utils::JsonText(utils::OrderedJson{
      {"Status", response->Status}, {"Result", response->Result}, {"Message", response->Message}}));
  const double cn = response->GetFloat64("cn");
  if (cn > 0) {
    FinalScore({{"result", 1}, {"result_desc", "强制数子-黑胜"}});
  } else if (cn < 0) {
    FinalScore({{"result", -1}, {"result_desc", "强制数子-白胜"}});
  } else {
    FinalScore({{"result", 0}, {"result_desc", "强制数子-和棋"}});
  }
}

void EngineSeat::Move(const utils::Message& move) {
  link_.EmitWithEnvelope("gen_move", {{"move", move}});
}

void EngineSeat::GiveUp() {
  utils::Log("Automatic give up");
  link_.EmitWithEnvelope("give_up");
}

void EngineSeat::FinalScore(const utils::Message& result) {
  utils::Log("force to count");
  link_.EmitWithEnvelope("final_score", result);
}

}  // namespace orvex::rtgame
