#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "gtp/client.h"
#include "gtp/move_request.h"
#include "rtgame/pauses.h"
#include "rtgame/seat/engine_loader.h"
#include "rtgame/seat/engine_order.h"
#include "rtgame/seat/move_deadline.h"
#include "rtgame/serial_worker.h"
#include "status/status_board.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// The engine's main time and byo-yomi period for a game, capped by the configured limits (a
/// negative limit caps nothing); the period is kept 5 s short of the game's when it can be.
struct EngineClock {
  int main = 0;
  int byo = 0;

  bool operator==(const EngineClock&) const = default;
};
EngineClock ClockFor(const GameClock& game, const SeatSettings& limits);

/// The engine seat: the engine process, restarts of an engine that ended or hung, and the move
/// cycle. It is the only code that talks to the engine, and it holds no game record: each order
/// says what the engine's board must hold, and the seat plays in only what its engine lacks (or
/// replays the game into a new engine).
///
/// Orders are carried out on the seat's own worker, one at a time in the order given, so the
/// play client goes on applying events while the engine thinks. A move order is answered once,
/// through the reply given with it; the seat itself sends nothing to the server.
class EngineSeat {
 public:
  using Reply = std::function<void(EngineAnswer)>;

  /// The engine's state and every move's thinking time go to `status`. `still_loading` hears now
  /// and then how long a loading engine has loaded so far.
  EngineSeat(Pauses& pauses, status::StatusBoard& status, LoadingHook still_loading = {});
  ~EngineSeat();
  EngineSeat(const EngineSeat&) = delete;
  EngineSeat& operator=(const EngineSeat&) = delete;

  /// An order of its own, carried out after those given before it so that no load races a move:
  /// starts the engine `settings` give for the board size of the latest order (the "gtp" engine
  /// before the first) and waits until it is ready (see LoadEngine), then stops the one it
  /// replaces. An empty engine command line is no error: it is logged and the engine stays as it
  /// was (games then go unanswered). An engine that is not ready in time replaces nothing. Fails
  /// at once when the seat has stopped.
  utils::Status LoadGTP(const SeatSettings& settings);
  /// Stops the engine, so that a request waiting for it fails at once; for shutting down.
  void StopEngine();

  /// Queues `order` behind the orders given before it. A move order's answer goes to `reply`,
  /// exactly once, on the seat's worker.
  void Take(EngineOrder order, Reply reply);
  /// Runs `done` on the seat's worker once the orders given so far are carried out: the engine
  /// is then loaded and holds the board of the latest order.
  void WhenSetUp(std::function<void()> done) { worker_.Post(std::move(done)); }
  /// Blocks until the orders given so far are carried out.
  void WaitIdle() { worker_.WaitIdle(); }
  /// Carries out no more orders, once the one under way is over; for shutting down.
  void Stop() { worker_.Stop(); }

 private:
  class AnswerOnce;

  std::shared_ptr<gtp::GTPClient> Engine() const;
  int64_t WantedBoardSize() const;
  std::string RunningCommandLine() const;
  void Carry(const EngineOrder& order, const Reply& reply);
  // LoadGTP on the seat's worker.
  utils::Status Load(const SeatSettings& settings);
  // The engine's board (engine_seat_board.cpp).
  void FollowWantedEngine(const EngineOrder& order);
  void BringUpToDate(const std::shared_ptr<gtp::GTPClient>& engine, const EngineOrder& order);
  bool ReplayInto(gtp::GTPClient& engine, const EngineOrder& order);
  void TellKomiAndRules(gtp::GTPClient& engine, double komi);
  // The move cycle.
  void Think(const EngineOrder& order, AnswerOnce& answer);
  void PublishAnalysis(const Ticket& ticket, const gtp::Analysis& analysis);
  std::optional<gtp::MoveReply> AskEngine(gtp::GTPClient& engine, const EngineOrder& order,
                                          std::chrono::milliseconds deadline);
  static std::chrono::milliseconds TimeToThink(const EngineOrder& order,
                                               const gtp::GTPClient& engine, int overruns);
  void TellTimeLeft(gtp::GTPClient& engine, const EngineOrder& order,
                    std::chrono::milliseconds deadline);
  // Recovery from an engine that hung or ended (engine_seat_recovery.cpp).
  bool ReplaceHungEngine(gtp::GTPClient& engine, const EngineOrder& order, int overruns,
                         AnswerOnce& answer);
  bool RecoverEngine(const EngineOrder& order);
  bool RestartEngine(const EngineOrder& order);
  void PublishEngine(const std::function<void(status::EngineState&)>& change);

  Pauses& pauses_;
  status::StatusBoard& status_;
  const LoadingHook still_loading_;

  // Touched only by jobs of the worker.
  // The engine whose board holds held_; another engine is brought up to date by a replay.
  std::weak_ptr<gtp::GTPClient> synced_engine_;
  EngineBoard held_;
  // Engines in a row that ended soon after starting, and whether restarts are slowed down.
  int quick_deaths_ = 0;
  bool restarts_slowed_ = false;
  // Why the engine cannot play the game, when it refused the board size of the latest replay.
  std::optional<std::string> size_refusal_;

  mutable std::mutex engine_mutex_;
  std::shared_ptr<gtp::GTPClient> gtp_;
  Clock::time_point engine_started_;
  // The board size whose engine is wanted; 0 before the first order.
  int64_t board_size_ = 0;
  status::EngineState engine_state_;

  // Last: its jobs use everything above.
  SerialWorker worker_{"engine seat"};
};

}  // namespace orvex::rtgame
