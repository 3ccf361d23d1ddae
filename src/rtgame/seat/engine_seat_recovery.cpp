// The engine seat's recovery: a hung engine replaced, an engine that ended restarted, and
// restarts slowed down when engines keep ending soon after they start.

#include "rtgame/duration_text.h"
#include "rtgame/seat/answer_once.h"
#include "rtgame/seat/engine_seat.h"
#include "rtgame/seat/seat_deadlines.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

// An engine that ends this soon after starting, this many times in a row, is restarted only once
// a minute from then on.
constexpr int64_t kQuickDeathSeconds = 10;
constexpr int kQuickDeathsBeforeSlowing = 3;
constexpr int64_t kSlowRestartSeconds = 60;

// A move whose engine ran out of time is asked for this many times at most.
constexpr int kTriesPerMove = 2;
// A hung engine is not reading its input: it gets this long after each stage of the stop.
constexpr std::chrono::milliseconds kHungEngineGrace{500};

}  // namespace

// After an exchange with `engine` ran out of time: one line saying so; the game ended at once when
// this was the move's last try or too little time is left for another (before anything else, so
// that the message arrives in time); then a new engine in place of the hung one, into which the
// next request replays the game. True when the move is to be asked for again.
bool EngineSeat::ReplaceHungEngine(gtp::GTPClient& engine, const EngineOrder& order, int overruns,
                                   AnswerOnce& answer) {
  const gtp::Overrun overrun = *engine.Conn().LastOverrun();
  utils::Logf(
      "the engine (pid {}) did not answer \"{}\" within {}; it is stopped and started again\n",
      engine.Conn().Pid(), overrun.command, FormatDuration(overrun.after));
  const bool in_game = !order.move->game_left.stop_requested();
  const MoveRequest& request = *order.move;
  const bool ask_again =
      overruns < kTriesPerMove &&
      RetryFits(request.clock, Deadlines(order), SpentOn(request.start), RetryCostOf(engine));
  const bool gives_up = in_game && !ask_again;
  if (gives_up) {
    answer.EndOnEngineTimeout(order.settings,
                              overruns < kTriesPerMove
                                  ? "too little time is left to ask a new engine"
                                  : "the engine ran out of time twice on this move",
                              archive::GivenUpBy::kWatchdog);
  }
  engine.Conn().Stop(kHungEngineGrace);
  PublishEngine([gives_up](status::EngineState& state) {
    ++state.deadlines_missed;
    ++state.restarts;
    if (gives_up) ++state.watchdog_endings;
  });
  if (auto loaded = Load(order.settings); !loaded) {
    utils::Log("restarting the engine failed:", loaded.error().text);
  }
  return in_game && ask_again;
}

// After a failed request for a move: a pause, then a restart when the engine has ended. False
// when the move is no longer wanted (the game was left, or the play client shuts down).
bool EngineSeat::RecoverEngine(const EngineOrder& order) {
  const MoveRequest& request = *order.move;
  if (!pauses_.Pause(1) || request.game_left.stop_requested()) return false;
  auto engine = Engine();
  if (engine && engine->Conn().IsRunning()) return true;
  return RestartEngine(order);
}

bool EngineSeat::RestartEngine(const EngineOrder& order) {
  const MoveRequest& request = *order.move;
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
    if (!pauses_.Pause(kSlowRestartSeconds) || request.game_left.stop_requested()) return false;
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
  if (auto loaded = Load(order.settings); !loaded)
    utils::Log("restarting the engine failed:", loaded.error().text);
  return true;
}

}  // namespace orvex::rtgame
