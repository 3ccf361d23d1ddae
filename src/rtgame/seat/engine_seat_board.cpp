// The engine seat's board: the engine that plays the order's board size, and the engine's board
// brought up to date with the order, move by move or by a replay of the whole game.

#include "go/point.h"
#include "gtp/game_rules.h"
#include "gtp/time_left.h"
#include "rtgame/seat/board_size_engine.h"
#include "rtgame/seat/engine_seat.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

// The colour a recorded stone is replayed with: a node without a move goes to the engine as black,
// the colour it takes when none is named.
sgf::Colour ReplayColour(const sgf::Stone& stone) { return stone.C.value_or(sgf::Colour::kBlack); }

}  // namespace

EngineClock ClockFor(const GameClock& game, const SeatSettings& limits) {
  int64_t main = game.main_time;
  int64_t byo = game.byo_yomi - 5;
  if (byo < 0) byo = game.byo_yomi;
  if (limits.main_time_cap >= 0 && limits.main_time_cap < main) main = limits.main_time_cap;
  if (limits.byo_yomi_cap >= 0 && limits.byo_yomi_cap < byo) byo = limits.byo_yomi_cap;
  return {static_cast<int>(main), static_cast<int>(byo)};
}

// Engines go on from one game to the next; another one is started only when the order's board
// size is played by an engine of another command line, or when a new game's set-up finds the
// settings naming another engine for its size (a reload between games changed it).
void EngineSeat::FollowWantedEngine(const EngineOrder& order) {
  const int64_t size = BoardSizeOf(order.board);
  std::string running;
  {
    std::lock_guard lock(engine_mutex_);
    if (board_size_ == size && !order.fresh) return;
    board_size_ = size;
    running = engine_state_.command_line;
  }
  const std::string& wanted = order.settings.EngineCommandFor(size);
  if (wanted == running) return;
  utils::Logf("board size {} is played by \"{}\"; it takes over from \"{}\"\n", size, wanted,
              running);
  if (auto loaded = Load(order.settings); !loaded) {
    utils::Log("starting the engine failed:", loaded.error().text);
  }
}

// Plays into the engine the moves of the order it lacks, or replays the whole game into an engine
// whose board holds something else.
void EngineSeat::BringUpToDate(const std::shared_ptr<gtp::GTPClient>& engine,
                               const EngineOrder& order) {
  const EngineBoard& board = order.board;
  if (synced_engine_.lock() == engine && board.Extends(held_)) {
    for (size_t i = held_.moves.size(); i < board.moves.size(); ++i) {
      const sgf::Stone& move = board.moves[i];
      (void)engine->Move(ReplayColour(move), sgf::Vertex(move, board.size));
    }
  } else if (!ReplayInto(*engine, order)) {
    // Refused: every later order asks again, of whichever engine is running then.
    synced_engine_.reset();
    return;
  }
  held_ = board;
  synced_engine_ = engine;
}

// The engine's board from scratch: the komi and rules when it is told them, the setup stones as
// moves, each answered by a white pass (so handicap stones need no handicap command), then the
// moves, then the clock. False, with nothing
// more sent, when the engine refuses the board size: its moves would be those of another board.
// Other answers are not looked at: a refused command leaves the engine as it is, and the next
// set-up rebuilds it.
bool EngineSeat::ReplayInto(gtp::GTPClient& engine, const EngineOrder& order) {
  const EngineBoard& board = order.board;
  (void)engine.ClearBoard();
  const int64_t size = BoardSizeOf(board);
  size_refusal_ = SizeRefusal(engine.BoardSize(static_cast<int>(size)), RunningCommandLine(), size);
  if (size_refusal_) return false;
  if (board.komi) TellKomiAndRules(engine, *board.komi);
  for (const sgf::Stone& stone : board.setup) {
    (void)engine.Move(ReplayColour(stone), sgf::Vertex(stone, board.size));
    (void)engine.Move(sgf::Colour::kWhite, "pass");
  }
  for (const sgf::Stone& move : board.moves) {
    (void)engine.Move(ReplayColour(move), sgf::Vertex(move, board.size));
  }
  const EngineClock clock = ClockFor(order.clock, order.settings);
  gtp::SetTimeSettings(engine, clock.main, clock.byo, static_cast<int>(order.clock.periods));
  return true;
}

// The game's komi, and the platform's rules before any move is replayed: under the engine's own
// rules a move of the game could be refused (a retake that superko forbids).
void EngineSeat::TellKomiAndRules(gtp::GTPClient& engine, double komi) {
  if (auto told = engine.Komi(static_cast<float>(komi)); !told.ok()) {
    utils::Log("the engine refused the komi:", told.error().text);
  }
  gtp::SetPlatformRules(engine);
}

}  // namespace orvex::rtgame
