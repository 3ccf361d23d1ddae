#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gtp/client.h"
#include "gtp/sgf/kifu.h"
#include "rtgame/link.h"
#include "rtgame/move_deadline.h"
#include "rtgame/pauses.h"
#include "rtgame/serial_worker.h"
#include "status/status_board.h"
#include "utils/config/config_store.h"
#include "utils/result.h"

namespace orvex::rtgame {

using Clock = std::chrono::steady_clock;

/// What the engine is set up with for a game: the server's SGF, the board size and the clock.
struct GameSetUp {
  std::string sgf;
  int64_t board_size = 0;
  int64_t black_read_time = 0;
  int64_t read_sec_time = 0;
  int64_t read_sec_limit = 0;
  /// Moves the server had counted when it sent the game.
  int64_t hands_count = 0;
};

/// A move the engine is asked for, as the game state stood when it was decided.
struct MoveOrder {
  /// The colour to move while the record holds no move yet (after handicap stones white moves
  /// first; a freshly read record always says black). Once it holds one, the record decides.
  int64_t colour = 0;
  /// Moves the server had counted, and the board size: the move's number and the late-pass rule.
  int64_t hands_count = 0;
  int64_t board_size = 0;
  /// The game's room; once the play client is elsewhere, the answer is only printed.
  std::string room;
  /// When the move was decided, and the play client's clock as the server had reported it then.
  Clock::time_point start;
  ClockReading clock;
};

/// A move sent to the server, and the connection it went out on.
struct SentMove {
  std::string room;
  int64_t number = 0;
  int64_t connection = 0;
  sgf::Stone stone;
};

/// The opponent's move as the engine and the record take it.
struct OpponentMove {
  sgf::Stone stone;
  std::string colour_word;
  std::string vertex;
};

/// The engine seat: the engine process, the play client's record of the game, the replay that
/// brings an engine up to date, restarts of an engine that ended, and the move cycle. It is the
/// only code that talks to the engine.
///
/// Work for the engine runs on the seat's own worker, one piece at a time in the order it was
/// given (that worker is the play lock), so the play client goes on answering other events while
/// the engine thinks. The engine's answers reach the server as "gen_move", "give_up" or, after a
/// pass, "final_score" from the scoring service's count.
class EngineSeat {
 public:
  /// `config` names the engine and caps its clock. The engine's state and every move's thinking
  /// time go to `status`.
  EngineSeat(std::string score_url, const config::ConfigStore& config, Link& link, Pauses& pauses,
             status::StatusBoard& status);
  ~EngineSeat();
  EngineSeat(const EngineSeat&) = delete;
  EngineSeat& operator=(const EngineSeat&) = delete;

  /// Starts the configured engine, stopping the one it replaces. An empty engine command line is
  /// no error: it is logged and the engine stays as it was (games then go unanswered).
  utils::Status LoadGTP();
  /// Stops the engine, so that a request waiting for it fails at once; for shutting down.
  void StopEngine();

  // ---- Work for the engine, done in the order given -----------------------------------------
  /// Rebuilds the record from `game.sgf` and replays it into the engine, with its clock; the
  /// server's count of moves starts again from the game's.
  void SetUp(GameSetUp game);
  /// The engine's move when it is the play client's turn with no move of the opponent to answer;
  /// made only if the record agrees that `order.colour` is to move. False, and nothing queued,
  /// while a move is under way.
  bool StartMove(MoveOrder order);
  /// Records the opponent's move, plays it into the engine and answers it; then runs `then`.
  void AnswerOpponent(OpponentMove move, MoveOrder order, std::function<void()> then);

  /// Notes the moves the server counts in its latest game state ("handsCount", or a "move"
  /// numbered "mcnt"): an answer for a move number the server already holds is dropped.
  void NoteServerMoves(int64_t count);
  /// Records the play client's own move as the server echoed it, numbered `number`, when the
  /// record lacks it (a set-up from an older "init" overtook it); the engine is then replayed
  /// before its next move.
  void RecordOwnMove(sgf::Stone stone, int64_t number);

  /// A move is under way (isMove): asked for, or the engine thinking about it.
  bool Thinking() const { return isMove_; }
  /// Forgets a move that outlived its game, so the next game's first move is not held up.
  void ForgetMove() { isMove_ = false; }
  /// Since when the engine has been thinking about a move; none while it is not.
  std::optional<std::chrono::system_clock::time_point> ThinkingSince() const;
  /// Blocks until the work given so far is done.
  void WaitIdle() { worker_.WaitIdle(); }

 private:
  std::shared_ptr<gtp::GTPClient> Engine() const;
  void ReplayInto(const std::shared_ptr<gtp::GTPClient>& engine);
  void SetClock(gtp::GTPClient& engine);
  void GenMove(const MoveOrder& order);
  int64_t ColourToMove(const MoveOrder& order) const;
  int64_t MoveNumber(const MoveOrder& order) const;
  int64_t NextMoveNumber(const MoveOrder& order) const;
  bool ServerHoldsNextMove(const MoveOrder& order) const;
  bool AlreadySent(const MoveOrder& order);
  std::optional<sgf::Stone> ChooseMove(std::string& answer, int32_t colour, const MoveOrder& order);
  bool RecoverEngine(const std::string& room);
  bool RestartEngine(const std::string& room);
  void ForcedCount(const std::string& room);
  void Move(const utils::Message& move);
  std::optional<std::string> AskEngine(gtp::GTPClient& engine, int64_t colour,
                                       std::chrono::milliseconds deadline);
  std::chrono::milliseconds TimeToThink(const MoveOrder& order) const;
  static std::chrono::milliseconds SpentOn(const MoveOrder& order);
  void TellTimeLeft(gtp::GTPClient& engine, int64_t colour, const MoveOrder& order);
  bool ReplaceHungEngine(gtp::GTPClient& engine, const MoveOrder& order, int overruns);
  void EndOnEngineTimeout(const std::string& room, std::string_view why);
  void PublishEngine(const std::function<void(status::EngineState&)>& change);
  void GiveUp();
  void FinalScore(const utils::Message& result);

  const std::string score_url_;
  const config::ConfigStore& config_;
  Link& link_;
  Pauses& pauses_;
  status::StatusBoard& status_;
  std::atomic<bool> isMove_{false};
  std::atomic<int64_t> server_moves_{0};

  // Touched only by jobs of the worker.
  std::unique_ptr<sgf::Kifu> sgfTool_;
  GameSetUp game_;
  // The engine whose board holds the game of sgfTool_; another engine is brought up to date by
  // a replay before it is asked for a move.
  std::weak_ptr<gtp::GTPClient> synced_engine_;
  // Engines in a row that ended soon after starting, and whether restarts are slowed down.
  int quick_deaths_ = 0;
  bool restarts_slowed_ = false;
  std::optional<SentMove> last_sent_;

  mutable std::mutex engine_mutex_;
  std::shared_ptr<gtp::GTPClient> gtp_;
  Clock::time_point engine_started_;
  status::EngineState engine_state_;
  std::optional<std::chrono::system_clock::time_point> thinking_since_;

  // Last: its jobs use everything above.
  SerialWorker worker_{"engine seat"};
};

}  // namespace orvex::rtgame
