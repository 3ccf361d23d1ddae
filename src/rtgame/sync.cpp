// Game-state synchronisation: merging the server's game information, rebuilding the record and
// the engine's board from it, the engine's clock, and the steps at the start and end of a game.

#include "gtp/sgf/sgf_reader.h"
#include "rtgame/game.h"
#include "rtgame/vertex.h"
#include "user/user.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kReadySeconds = 3;

// The engine's main time and byo-yomi period for a game, capped by the configured limits (a
// negative limit caps nothing).
struct EngineClock {
  int main = 0;
  int byo = 0;
};

EngineClock ClockFor(const utils::InfoMap& info, const config::GameConfig& limits) {
  int64_t main = info.GetInt("blackReadTime");
  int64_t byo = info.GetInt("readSecTime") - 5;
  if (byo < 0) byo = info.GetInt("readSecTime");
  if (limits.MainTime >= 0 && limits.MainTime < main) main = limits.MainTime;
  if (limits.ByoYomiTime >= 0 && limits.ByoYomiTime < byo) byo = limits.ByoYomiTime;
  return {static_cast<int>(main), static_cast<int>(byo)};
}

}  // namespace

void Game::checkStatus(const utils::Message& info, bool full) {
  if (info.is_null()) return;
  GameInfo.BatchSet(info);
  if (full) {
    SetUp();
    if (GameInfo.GetInt("status") < 2) Ready();
  }
  if (!isMove_) PrintGameInfo();
  if (GameInfo.GetInt("status") == 2) CheckStatus();
  if (GameInfo.GetInt("handsCount") == 1) {
    const std::string welcome = config_.Snapshot().Welcome;
    if (!welcome.empty()) SendChatContent(welcome, 1);
  }
  const int64_t role = GameInfo.GetInt("role");
  if (role == GameInfo.GetInt("curColor") && GameInfo.GetInt("status") == 2 &&
      (GameInfo.GetInt("handsCount") == 0 || full)) {
    StartFirstMove();
  } else if (GameInfo.GetInt("status") == 3) {
    DeleteGame();
    LeaveRoom();
  }
}

// Rebuilds the record from the server's SGF and replays it into the engine.
void Game::SetUp() {
  std::lock_guard play(playLock_);
  sgfTool_ = std::make_unique<sgf::Kifu>(sgf::ParseSgf(GameInfo.GetString("sgf")));
  sgfTool_->Last();
  synced_engine_.reset();
  if (auto engine = Engine()) ReplayInto(engine);
}

// The engine's board from scratch: the record's setup stones as moves, each answered by a white
// pass (so handicap stones need no handicap command), then the current line, then the clock.
// Answers are not looked at: a refused command leaves the engine as it is, and the next full
// synchronisation rebuilds it.
void Game::ReplayInto(const std::shared_ptr<gtp::GTPClient>& engine) {
  const int32_t size = sgfTool_->Size;
  (void)engine->ClearBoard();
  (void)engine->BoardSize(static_cast<int>(GameInfo.GetInt("boardSize")));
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

void Game::SetClock(gtp::GTPClient& engine) {
  const EngineClock clock = ClockFor(GameInfo, config_.Snapshot().Game);
  const int periods = static_cast<int>(GameInfo.GetInt("readSecLimit"));
  if (engine.KnowCommand("kgs-time_settings")) {
    utils::Logf("kgs-time_settings is {} {} {}\n", clock.main, clock.byo, periods);
    (void)engine.KGSTimeSetting(clock.main, clock.byo, periods);
  } else {
    utils::Logf("time_settings is {} {} {}\n", clock.main, clock.byo, 1);
    (void)engine.TimeSetting(clock.main, clock.byo, 1);
  }
}

// The engine's move when the synchronisation finds it is the play client's turn. Testing and
// setting isMove is one step, so two handlers never both start a move.
void Game::StartFirstMove() {
  if (isMove_.exchange(true)) return;
  const auto start = Clock::now();
  std::lock_guard play(playLock_);
  if (sgfTool_ && ColourToMove() == GameInfo.GetInt("role")) {
    GenMove(start);
  } else {
    isMove_ = false;
  }
}

void Game::Ready() {
  utils::Log("sending ready to server");
  if (GameInfo.GetInt("status") > 1) return;
  if (!Pause(kReadySeconds)) return;
  _sendData("ready");
}

void Game::CheckStatus() {
  const int64_t role = GameInfo.GetInt("role");
  if ((role == 1 && GameInfo.GetInt("blackIsOff") == 1) ||
      (role == -1 && GameInfo.GetInt("whiteIsOff") == 1)) {
    _sendData("check_status");
  }
}

void Game::DeleteGame() { _sendData("del_my_game"); }

void Game::LeaveRoom() {
  utils::Logf("Game Over，Exit Room ：{} Result:{}\n", Room(), GameInfo.GetString("resultDesc"));
  _sendData("leave_room");
  const int64_t byo_yomi = GameInfo.GetInt("readSecTime");
  SetRoom("0");
  GameInfo.Clear();
  // A configuration that no longer reads keeps the one in memory, and with it the login; a fresh
  // one asks for a fresh login.
  if (config_.Reload().ok()) session_.Clear();
  user::RetryPolicy retry;
  for (auto& wait : retry.waits) wait = options_.second * (wait / std::chrono::seconds(1));
  retry.stop = stop_.get_token();
  user::AutoLogin(
      options_.endpoints.login, config_, session_,
      [this, byo_yomi] {
        if (isMove_) {
          // The engine may still be thinking about the finished game.
          if (!Pause(byo_yomi)) return;
          isMove_ = false;
        }
        EntryRoom("0");
      },
      retry);
}

}  // namespace orvex::rtgame
