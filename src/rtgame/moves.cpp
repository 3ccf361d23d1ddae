// The move cycle: the opponent's move into the record and the engine, the engine's answer back to
// the server as a move, a resignation or a forced count, and keeping a failing engine playing.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "rtgame/duration_text.h"
#include "rtgame/game.h"
#include "rtgame/vertex.h"
#include "utils/httpclient/httpclient.h"
#include "utils/log.h"
#include "utils/number_text.h"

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

// Pauses before the scoring request is sent again.
constexpr int64_t kScoreRetrySeconds[] = {1, 2, 4};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool Contains(const std::string& text, const char* word) {
  return Upper(text).find(word) != std::string::npos;
}

// A server coordinate truncated toward zero into the record's integer range.
int32_t Coordinate(double value) {
  if (std::isnan(value)) return 0;
  const double clamped = std::clamp(std::trunc(value), double{std::numeric_limits<int32_t>::min()},
                                    double{std::numeric_limits<int32_t>::max()});
  return static_cast<int32_t>(clamped);
}

bool IsPass(const sgf::Stone& move) { return move.X == -1 && move.Y == -1; }

bool OnBoard(const sgf::Stone& move, int32_t size) {
  return move.X >= 0 && move.Y >= 0 && move.X < size && move.Y < size;
}

void PrintToConsole(std::string_view text) { utils::PrintChannel().Write(text); }

}  // namespace

void Game::OnMove(const utils::Message& payload) {
  auto found = payload.find("move");
  if (found == payload.end() || !found->is_object()) return;
  const utils::Json& move = *found;
  utils::InfoMap fields;
  fields.BatchSet(move);
  const std::string c = fields.GetString("c");
  if (c == GameInfo.GetString("role")) return;  // the play client's own move, echoed
  const std::string colour_word = c == "-1" ? "W" : "B";
  auto x = move.find("x");
  auto y = move.find("y");
  if (x == move.end() || y == move.end() || !x->is_number() || !y->is_number()) return;
  const double column = x->get<double>();
  const double row = y->get<double>();
  std::string vertex = "pass";
  if (column != -1 && row != -1) {
    const double engine_row = static_cast<double>(GameInfo.GetInt("boardSize")) - row;
    vertex = sgf::IntToAIChar(Coordinate(column)) + std::to_string(Coordinate(engine_row));
  }
  const int64_t colour = utils::ParseIntText(c);
  {
    std::lock_guard play(playLock_);
    (void)sgfTool_->Play({Coordinate(column), Coordinate(row), static_cast<int32_t>(colour)});
    sgfTool_->CurPos.PrintBoard(PrintToConsole);
    if (auto engine = Engine()) (void)engine->Move(colour_word, vertex);
    utils::Log("Opponent Play:", vertex);
    GameInfo.Set("curColor", -colour);
    GenMove(Clock::now());
  }
  Chat();
}

// Runs with playLock held. Ends with isMove clear, whatever happened.
//
void Game::GenMove(Clock::time_point start) {
  const std::string room = Room();
  int requests_again = 0;
  while (true) {
    utils::Print(kThinkingBanner);
    isMove_ = true;
    const int64_t colour = ColourToMove();
    utils::Print(std::to_string(colour) + "\n");
    auto engine = Engine();
    if (!engine) {
      utils::Log("no engine is loaded (the \"gtp\" setting is empty): the game is left unanswered");
      break;
    }
    if (synced_engine_.lock() != engine) ReplayInto(engine);
    auto reply = engine->GenMove(colour == 1 ? "B" : "W");
    if (!reply) {
      if (!RecoverEngine(room)) break;
      continue;
    }
    std::string answer = *reply;
    utils::Print("AI Output Info: " + answer + " <nil>\n");
    if (Contains(answer, "RESIGN")) {
      GiveUp();
      break;
    }
    if (Room() != room) break;  // the game was left while the engine thought
    auto move = ChooseMove(answer, static_cast<int32_t>(colour));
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
      ForcedCount(room);
    } else {
      Move({{"x", move->X}, {"y", move->Y}, {"c", std::to_string(colour)}, {"mcnt", MoveNumber()}});
    }
    sgfTool_->CurPos.PrintBoard(PrintToConsole);
    utils::Log("AI MOVE:", answer, "Thinking Time：", FormatDuration(Clock::now() - start));
    break;
  }
  isMove_ = false;
}

// Once the record holds a move it knows the colour to move, and nothing else changes it while
// playLock is held. GameInfo is no safe source then: the server's "update_game" events are merged
// in whatever order their tasks happen to run, so an older "curColor" can overwrite a newer one
// while the engine thinks. Before the first move only the server knows: after handicap stones
// white moves first, while a freshly read record always says black.
int64_t Game::ColourToMove() const {
  if (sgfTool_->MovesToCurrentNode() > 0) return sgfTool_->CurColor;
  return GameInfo.GetInt("curColor");
}

// The number of the move just recorded. "update_game" and "move" arrive back to back and are
// handled on separate tasks, so "handsCount" may not yet count the opponent's last move; the
// record, which has both moves, is never behind.
int64_t Game::MoveNumber() const {
  return std::max(GameInfo.GetInt("handsCount") + 1, sgfTool_->MovesToCurrentNode());
}

// The move an answer stands for, once the record has taken it; nullopt when the answer holds no
// move the record can take (no vertex early in the game, a point off the board, an occupied
// point, a ko retake, a suicide), which must never reach the server. Late in the game an answer
// without a vertex counts as a pass, and `answer` becomes "PASS".
std::optional<sgf::Stone> Game::ChooseMove(std::string& answer, int32_t colour) {
  const int32_t size = sgfTool_->Size;
  auto parsed = sgf::ParseMove(answer, size);
  sgf::Stone move;
  if (parsed && !parsed->empty()) {
    move = parsed->front();
    if (!IsPass(move) && !OnBoard(move, size)) return std::nullopt;
  } else if (GameInfo.GetInt("handsCount") > 3 * GameInfo.GetInt("boardSize")) {
    move = {-1, -1, 0};
    answer = "PASS";
  } else {
    return std::nullopt;
  }
  move.C = colour;
  if (!sgfTool_->Play(move)) return std::nullopt;
  return move;
}

// After a failed request for a move: a pause, then a restart when the engine has ended. False
// when the move is no longer wanted (the game was left, or the play client shuts down).
bool Game::RecoverEngine(const std::string& room) {
  if (!Pause(1) || Room() != room) return false;
  auto engine = Engine();
  if (engine && engine->Conn().IsRunning()) return true;
  return RestartEngine(room);
}

bool Game::RestartEngine(const std::string& room) {
  Clock::time_point started;
  {
    std::lock_guard lock(engine_mutex_);
    started = engine_started_;
  }
  const bool ended_quickly = Clock::now() - started < options_.second * kQuickDeathSeconds;
  quick_deaths_ = ended_quickly ? quick_deaths_ + 1 : 0;
  if (quick_deaths_ >= kQuickDeathsBeforeSlowing) {
    if (!restarts_slowed_) {
      utils::Log("the engine ended within", kQuickDeathSeconds, "s of starting",
                 kQuickDeathsBeforeSlowing, "times in a row; it is restarted once a minute now");
      restarts_slowed_ = true;
    }
    if (!Pause(kSlowRestartSeconds) || Room() != room) return false;
  } else {
    restarts_slowed_ = false;
  }
  utils::Log("the engine has ended; restarting it");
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
void Game::ForcedCount(const std::string& room) {
  const utils::Json body{{"sgf", sgfTool_->ToCurSgf()}, {"mode", 2}};
  std::optional<httpclient::HttpResponse> response;
  for (size_t attempt = 0;; ++attempt) {
    auto posted = httpclient::Post(options_.endpoints.score, body);
    if (posted) {
      response = std::move(*posted);
      break;
    }
    utils::Log(posted.error().text);
    if (attempt == std::size(kScoreRetrySeconds)) {
      utils::Log("the scoring service could not count the game; no final score is sent");
      return;
    }
    if (!Pause(kScoreRetrySeconds[attempt]) || Room() != room) return;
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

void Game::Move(const utils::Message& move) { _sendData("gen_move", {{"move", move}}); }

void Game::GiveUp() {
  utils::Log("Automatic give up");
  _sendData("give_up");
}

void Game::FinalScore(const utils::Message& result) {
  utils::Log("force to count");
  _sendData("final_score", result);
}

}  // namespace orvex::rtgame
