// Serves the web centre for the browser test of the live view, with a status board fed a scripted
// game instead of a play client. Works in its working directory (games are saved to ./games),
// prints the port on a line of its own, then obeys one command per line of standard input and
// answers each with "ok" once it is done:
//   move    the next move of the script is played and published
//   analysis <move number> <move> <win rate> <score lead or -> <visits> <vertex>...
//           the engine's view of that move of the game in progress is published
//   finish  the game ends by resignation: it is saved, counted and no longer published
//   rematch another game against another opponent starts, its first two moves on the board
// It ends when its standard input closes.

#include <charconv>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/game_archive.h"
#include "config/config_store.h"
#include "controller/web_server.h"
#include "go/kifu.h"
#include "status/log_feed.h"
#include "status/status_board.h"
#include "utils/log.h"

namespace {

using namespace orvex;
using namespace std::chrono_literals;

// A 9x9 game in which our engine plays black; the first five moves are on the board at start.
const std::vector<sgf::Stone> kScript = {
    {2, 2, sgf::Colour::kBlack}, {6, 6, sgf::Colour::kWhite}, {6, 2, sgf::Colour::kBlack},
    {2, 6, sgf::Colour::kWhite}, {4, 4, sgf::Colour::kBlack}, {4, 6, sgf::Colour::kWhite},
    {5, 5, sgf::Colour::kBlack}, {3, 5, sgf::Colour::kWhite},
};
constexpr size_t kMovesAtStart = 5;
constexpr size_t kMovesAtRematch = 2;

/// The scripted game and what it publishes.
class ScriptedGame {
 public:
  ScriptedGame(status::StatusBoard& board, const archive::GameArchive& games)
      : board_(board), games_(games) {
    Start("8812", "kim", kMovesAtStart);
  }

  void Start(std::string room, std::string opponent, size_t moves_at_start) {
    room_ = std::move(room);
    opponent_ = std::move(opponent);
    started_ = std::chrono::system_clock::now() - 5min;
    kifu_ = {};
    kifu_.SetSize(9);
    kifu_.SetKomi(7);
    kifu_.Last();
    played_ = 0;
    board_.PublishPlace({.in_room = true, .room = room_});
    for (size_t i = 0; i < moves_at_start; ++i) Play();
  }

  void Play() {
    if (played_ == kScript.size()) return;
    const sgf::Stone move = kScript[played_++];
    kifu_.Play(move);
    utils::Logf("move {}: {} at ({}, {})", played_,
                move.C == sgf::Colour::kBlack ? "black" : "white", move.X, move.Y);
    board_.RecordThinking(1.2s);
    board_.PublishGame(State());
    board_.PublishThinking(kifu_.CurColor() == sgf::Colour::kBlack
                               ? std::optional(std::chrono::system_clock::now())
                               : std::nullopt);
  }

  void PublishAnalysis(const status::EngineView& view) { board_.PublishAnalysis(room_, view); }

  void Finish() {
    archive::FinishedGame game{
        .room = room_,
        .started = started_,
        .ended = std::chrono::system_clock::now(),
        .board_size = kifu_.Size(),
        .komi = kifu_.Komi(),
        .handicap_stones = {},
        .black_name = "orvex-bot",
        .white_name = opponent_,
        .own_colour = sgf::Colour::kBlack,
        .result = "B+R",
        .ending = archive::Ending::kResignation,
        .moves = {kScript.begin(), kScript.begin() + static_cast<std::ptrdiff_t>(played_)},
        .comments = {},
        .analysis = std::nullopt,
        .engine = "/usr/games/gnugo --mode gtp --level 1",
    };
    if (auto saved = games_.Save(game); !saved.ok()) utils::Log("save:", saved.error().text);
    board_.CountFinishedGame(true, game.ending);
    board_.PublishGame(std::nullopt);
    board_.PublishPlace({.in_room = false, .room = ""});
    utils::Logf("game {} over: B+R", room_);
  }

 private:
  status::LiveGame State() const {
    status::LiveGame state;
    state.room = room_;
    state.own_colour = sgf::Colour::kBlack;
    state.black_name = "orvex-bot";
    state.white_name = opponent_;
    state.board_size = kifu_.Size();
    state.komi = kifu_.Komi();
    state.moves = {kScript.begin(), kScript.begin() + static_cast<std::ptrdiff_t>(played_)};
    state.position = status::BoardRows(kifu_.CurPos());
    state.to_move = kifu_.CurColor();
    state.black_clock = {.seconds_left = 512, .periods_left = 3};
    state.white_clock = {.seconds_left = 47.5, .periods_left = 1};
    return state;
  }

  status::StatusBoard& board_;
  const archive::GameArchive& games_;
  std::string room_;
  std::string opponent_;
  std::chrono::system_clock::time_point started_;
  sgf::Kifu kifu_;
  size_t played_ = 0;
};

// A finished game already in the list when the page opens.
void SaveEarlierGame(const archive::GameArchive& games) {
  const auto started = std::chrono::system_clock::now() - 2h;
  archive::FinishedGame game{.room = "8790",
                             .started = started,
                             .ended = started + 23min,
                             .board_size = 9,
                             .komi = 7,
                             .handicap_stones = {},
                             .black_name = "lee",
                             .white_name = "orvex-bot",
                             .own_colour = sgf::Colour::kWhite,
                             .result = "W+4",
                             .ending = archive::Ending::kCount,
                             .moves = {{4, 4, sgf::Colour::kBlack}, {2, 2, sgf::Colour::kWhite}},
                             .comments = {},
                             .analysis = std::nullopt,
                             .engine = ""};
  (void)games.Save(game);
}

void PublishSurroundings(status::StatusBoard& board) {
  const auto now = std::chrono::system_clock::now();
  board.PublishConnection({.connected = true, .since = now - 6min, .reconnects = 1});
  board.PublishAccount({.name = "orvex-bot", .mode = "match"});
  board.PublishEngine({.command_line = "/usr/games/gnugo --mode gtp --level 1",
                       .pid = 4242,
                       .started = now - 6min,
                       .restarts = 0,
                       .deadlines_missed = 0,
                       .last_answer = now - 3s});
}

// The engine's view from the words of an "analysis" command; a score lead of "-" is none.
status::EngineView ReadEngineView(std::istringstream& words) {
  status::EngineView view;
  std::string score_lead;
  words >> view.move_number >> view.move >> view.win_rate >> score_lead >> view.visits;
  if (double lead = 0;
      std::from_chars(score_lead.data(), score_lead.data() + score_lead.size(), lead).ec ==
      std::errc{}) {
    view.score_lead = lead;
  }
  for (std::string vertex; words >> vertex;) view.pv.push_back(vertex);
  return view;
}

}  // namespace

int main() {
  config::ConfigStore config;
  if (utils::Status loaded = config.Reload(); !loaded.ok()) {
    std::cerr << "live_host: " << loaded.error().text << "\n";
    return 1;
  }
  status::StatusBoard board;
  status::LogFeed log_feed(utils::LogChannel(), board);
  const archive::GameArchive games("games");
  SaveEarlierGame(games);
  PublishSurroundings(board);
  ScriptedGame game(board, games);

  controller::WebServerOptions options;
  options.port = 0;
  options.handlers.login_url = "http://127.0.0.1:1/unused";
  user::Session session;
  auto centre = controller::WebServer::Start({config, session, board, games}, std::move(options));
  if (!centre.ok()) {
    std::cerr << "live_host: " << centre.error().text << "\n";
    return 1;
  }
  std::cout << (*centre)->Port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") game.Play();
    if (command == "analysis") game.PublishAnalysis(ReadEngineView(words));
    if (command == "finish") game.Finish();
    if (command == "rematch") game.Start("8813", "park", kMovesAtRematch);
    std::cout << "ok" << std::endl;
  }
  return 0;
}
