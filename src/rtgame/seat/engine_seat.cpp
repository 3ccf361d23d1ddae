// The engine seat: the engine, and the move cycle that asks it for a move and checks the answer.

#include "rtgame/seat/engine_seat.h"

#include <algorithm>
#include <cctype>
#include <future>
#include <memory>

#include "go/colour.h"
#include "gtp/time_left.h"
#include "rtgame/core/move_choice.h"
#include "rtgame/seat/answer_once.h"
#include "rtgame/seat/engine_loader.h"
#include "rtgame/seat/seat_deadlines.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr char kThinkingBanner[] = ".........................AI Thinking......................\n";

// How often an answer that is no playable move is answered by a replay and a new request before
// the game is resigned.
constexpr int kMaxRequestsAgain = 3;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool Contains(const std::string& text, const char* word) {
  return Upper(text).find(word) != std::string::npos;
}

}  // namespace

EngineSeat::EngineSeat(Pauses& pauses, status::StatusBoard& status, LoadingHook still_loading)
    : pauses_(pauses), status_(status), still_loading_(std::move(still_loading)) {}

EngineSeat::~EngineSeat() { StopEngine(); }

utils::Status EngineSeat::LoadGTP(const SeatSettings& settings) {
  // A job the stopped worker drops takes the promise with it: the wait then ends as broken.
  auto loaded = std::make_shared<std::promise<utils::Status>>();
  std::future<utils::Status> result = loaded->get_future();
  worker_.Post([this, settings, loaded = std::move(loaded)] { loaded->set_value(Load(settings)); });
  try {
    return result.get();
  } catch (const std::future_error&) {
    return utils::Error{"the engine seat has stopped"};
  }
}

utils::Status EngineSeat::Load(const SeatSettings& settings) {
  const std::string& command_line = settings.EngineCommandFor(WantedBoardSize());
  if (command_line.empty()) {
    utils::Log("loading gtp error , client is null");
    return {};
  }
  utils::Log("loading gtp");
  auto loaded = LoadEngine(command_line, settings.start_deadline, kShortCommandDeadline,
                           pauses_.Second() * kLoadingReportSeconds, still_loading_);
  if (!loaded) return loaded.error();
  std::shared_ptr<gtp::GTPClient> client = std::move(loaded).value();
  const int64_t pid = client->Conn().Pid();
  const bool ready = client->LoadTime().has_value();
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
  if (ready) utils::Log("loaded gtp success");
  return {};
}

void EngineSeat::StopEngine() {
  if (auto engine = Engine()) engine->Conn().Stop();
}

std::shared_ptr<gtp::GTPClient> EngineSeat::Engine() const {
  std::lock_guard lock(engine_mutex_);
  return gtp_;
}

int64_t EngineSeat::WantedBoardSize() const {
  std::lock_guard lock(engine_mutex_);
  return board_size_;
}

std::string EngineSeat::RunningCommandLine() const {
  std::lock_guard lock(engine_mutex_);
  return engine_state_.command_line;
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

// The engine's move within `deadline` (with its analysis when the order's settings ask for it),
// with the time it thought published while it thinks and recorded once it has answered.
std::optional<gtp::MoveReply> EngineSeat::AskEngine(gtp::GTPClient& engine,
                                                    const EngineOrder& order,
                                                    std::chrono::milliseconds deadline) {
  const auto asked = std::chrono::system_clock::now();
  status_.PublishThinking(asked);
  auto reply =
      gtp::AskForMove(engine, order.move->colour, order.settings.analysis.Interval, deadline);
  const auto answered = std::chrono::system_clock::now();
  status_.PublishThinking(std::nullopt);
  if (!reply) return std::nullopt;
  status_.RecordThinking(answered - asked);
  PublishEngine([answered](status::EngineState& state) { state.last_answer = answered; });
  return *reply;
}

void EngineSeat::Take(EngineOrder order, Reply reply) {
  worker_.Post([this, order = std::move(order), reply = std::move(reply)] { Carry(order, reply); });
}

void EngineSeat::Carry(const EngineOrder& order, const Reply& reply) {
  if (order.fresh) synced_engine_.reset();
  const std::optional<MoveRequest>& request = order.move;
  const bool answers_opponent = request && request->opponent_vertex;
  if (answers_opponent) order.position.PrintBoard();
  FollowWantedEngine(order);
  if (auto engine = Engine()) BringUpToDate(engine, order);
  if (!request) return;
  if (answers_opponent) utils::Log("Opponent Play:", *request->opponent_vertex);
  AnswerOnce answer(*request, reply);
  Think(order, answer);
}

void EngineSeat::Think(const EngineOrder& order, AnswerOnce& answer) {
  const MoveRequest& request = *order.move;
  int requests_again = 0;
  int overruns = 0;
  while (true) {
    utils::Print(kThinkingBanner);
    utils::Print(std::to_string(sgf::ServerCode(request.colour)) + "\n");
    auto engine = Engine();
    if (!engine) {
      utils::Log("no engine is loaded (the \"gtp\" setting is empty): the game is left unanswered");
      return;
    }
    BringUpToDate(engine, order);
    if (engine->Conn().LastOverrun()) {  // a set-up or replay command hung
      if (!ReplaceHungEngine(*engine, order, ++overruns, answer)) return;
      continue;
    }
    if (size_refusal_) return answer.EndOnEngineTimeout(order.settings, *size_refusal_);
    const std::chrono::milliseconds time_to_think = TimeToThink(order, *engine, overruns);
    if (time_to_think <= std::chrono::milliseconds::zero()) {
      answer.EndOnEngineTimeout(order.settings, "no time is left to ask the engine for a move");
      return;
    }
    TellTimeLeft(*engine, order, time_to_think);
    auto reply = AskEngine(*engine, order, time_to_think);
    if (!reply) {
      const bool ask_again = engine->Conn().LastOverrun()
                                 ? ReplaceHungEngine(*engine, order, ++overruns, answer)
                                 : RecoverEngine(order);
      if (!ask_again) return;
      continue;
    }
    const std::string& text = reply->text;
    utils::Print("AI Output Info: " + text + " <nil>\n");
    if (reply->analysis) PublishAnalysis(order.move->ticket, *reply->analysis);
    if (Contains(text, "RESIGN")) return answer.Give(EngineAnswer::Kind::kResign);
    if (request.game_left.stop_requested()) return;  // the game was left while the engine thought
    const std::optional<core::ChosenMove> chosen = core::ChooseMove(
        text, order.position,
        {.size = order.board.size, .colour = request.colour, .late = request.late});
    if (!chosen) {
      if (requests_again == kMaxRequestsAgain) {
        utils::Log("the engine answered", requests_again + 1,
                   "times in a row with no playable move; resigning the game");
        return answer.Give(EngineAnswer::Kind::kResign);
      }
      ++requests_again;
      utils::Log("the engine's answer is not a playable move:", text,
                 "- replaying the game into the engine and asking again");
      ReplayInto(*engine, order);
      held_ = order.board;
      continue;
    }
    held_.moves.push_back(chosen->move);
    const bool pass = Contains(chosen->text, "PASS");
    return answer.Give(pass ? EngineAnswer::Kind::kPass : EngineAnswer::Kind::kPlay, chosen->move,
                       chosen->text, reply->analysis);
  }
}

void EngineSeat::PublishAnalysis(const Ticket& ticket, const gtp::Analysis& analysis) {
  status_.PublishAnalysis(ticket.room, {.move_number = ticket.turn,
                                        .move = analysis.move,
                                        .win_rate = analysis.win_rate,
                                        .score_lead = analysis.score_lead,
                                        .visits = analysis.visits,
                                        .pv = analysis.pv});
}

// How long the engine may think about the move now, against everything the clock had left when
// the move was decided, less the time spent on the move since: a first try leaves room for a new
// engine like this one to load and think, a try after an overrun is the last and may use it all.
std::chrono::milliseconds EngineSeat::TimeToThink(const EngineOrder& order,
                                                  const gtp::GTPClient& engine, int overruns) {
  const MoveRequest& request = *order.move;
  if (overruns > 0) return LastTryDeadline(request.clock, Deadlines(order), SpentOn(request.start));
  return FirstTryDeadline(request.clock, Deadlines(order), SpentOn(request.start),
                          RetryCostOf(engine));
}

// Tells an engine that manages its own time what it may use of the play client's clock, when the
// server's game information says it: as much as its time settings allow and never more than
// `deadline` allows. An engine without "time_left" is told nothing.
void EngineSeat::TellTimeLeft(gtp::GTPClient& engine, const EngineOrder& order,
                              std::chrono::milliseconds deadline) {
  const MoveRequest& request = *order.move;
  const std::chrono::seconds settings_period(ClockFor(order.clock, order.settings).byo);
  const std::optional<StageLeft> left =
      TimeLeftToTell(request.clock, settings_period, deadline, SpentOn(request.start));
  if (!left) return;
  (void)gtp::SendTimeLeft(engine, request.colour, left->seconds, left->periods,
                          kShortCommandDeadline);
}

}  // namespace orvex::rtgame
