/*
 * Exercises the StatusBoard, the shared state that other parts publish into and that the status
 * pages read as snapshots. Most tests publish something, take a snapshot with Read and check it
 * through the JSON or metrics text made from it, so the board and its writers are tested together.
 * GameAfter supplies games of a chosen length and Document turns a snapshot into parsed JSON.
 * Further tests attach a LogFeed to an output channel and run several publishers against readers
 * to see that a snapshot is not a mixture of two states.
 */
#include "status/status_board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "go/kifu.h"
#include "status/log_feed.h"
#include "status/metrics_text.h"
#include "status/status_json.h"
#include "utils/json_text.h"

namespace orvex::status {
namespace {

using namespace std::chrono_literals;

// The board's start time and the base of the other times here; passing it in keeps the tests
// independent of the real clock.
const TimePoint kStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 20h;

// Goes through the written text rather than the snapshot's fields, so malformed JSON fails the
// test as well. On a parse error the failure is recorded and a null document returned, because the
// error result holds no value to dereference.
utils::Json Document(const StatusBoard& board, TimePoint now) {
  utils::Result<utils::Json> parsed = utils::ParseDynamic(StatusJson(board.Read(), now));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? *parsed : utils::Json();
}

// A game on 5x5 after `moves` moves of a fixed sequence, as the play client would publish it.
LiveGame GameAfter(size_t moves) {
  // The sequence holds six moves, so `moves` may be 0 to 6. The fourth, at (-1, -1), is a pass. No
  // stone is ever captured, so the stones on the board equal the moves other than passes; the
  // concurrency test relies on that.
  static const sgf::Stone kSequence[] = {{2, 2, sgf::Colour::kBlack}, {1, 1, sgf::Colour::kWhite},
                                         {3, 1, sgf::Colour::kBlack}, {-1, -1, sgf::Colour::kWhite},
                                         {1, 3, sgf::Colour::kBlack}, {3, 3, sgf::Colour::kWhite}};
  sgf::Kifu kifu;
  kifu.SetSize(5);
  kifu.Last();
  LiveGame game;
  game.room = "41";
  game.own_colour = sgf::Colour::kWhite;
  game.black_name = "kim";
  game.white_name = "orvex-bot";
  game.board_size = 5;
  game.komi = 6.5;
  for (size_t i = 0; i < moves; ++i) {
    // Each move goes both to the record and to the list, which keeps the position and the move
    // list in step.
    EXPECT_TRUE(kifu.Play(kSequence[i]));
    game.moves.push_back(kSequence[i]);
  }
  // Read after the last move, so the rows and the side to move belong to the same moment as the
  // move list.
  game.position = BoardRows(kifu.CurPos());
  game.to_move = kifu.CurColor();
  return game;
}

// Compares the raw text, which also fixes the order of the keys and shows how states not yet
// published are written, such as a null game and a null login time.
TEST(StatusBoardTest, FreshBoardShowsNothingGoingOn) {
  StatusBoard board(kStart);
  // Times carry milliseconds: 1500 ms after the start is written as 20:00:01.500.
  EXPECT_EQ(StatusJson(board.Read(), kStart + 1500ms),
            R"({"now":"2026-12-15T20:00:01.500Z","started":"2026-12-15T20:00:00.000Z",)"
            R"("connection":{"connected":false,"since":null,"reconnects":0},)"
            R"("login":{"logged_in":false,"logged_out_since":null,"logged_out_seconds":null},)"
            R"("account":{"name":"","mode":""},"place":{"where":"lobby","room":""},"game":null,)"
            R"("engine":{"command_line":"","pid":0,"started":null,"restarts":0,)"
            R"("deadlines_missed":0,"last_answer":null},)"
            R"("counters":{"games":0,"wins":0,"losses":0,"resign":0,"count":0,"time":0,"left":0,)"
            R"("disconnects":0},"log":[]})");
}

TEST(StatusBoardTest, LoginShowsSinceWhenAndHowLongTheAccountIsLoggedOut) {
  struct LoginCase {
    LoginState login;
    const char* json;
  };
  // Logged out at 2 s and read at 12.5 s gives 10.5 seconds. While logged in, both fields are null
  // even though `since` is set, as that time then marks no logout.
  const LoginCase kCases[] = {
      {{.logged_in = false, .since = kStart + 2s},
       R"({"logged_in":false,"logged_out_since":"2026-12-15T20:00:02.000Z",)"
       R"("logged_out_seconds":10.5})"},
      {{.logged_in = true, .since = kStart + 2s},
       R"({"logged_in":true,"logged_out_since":null,"logged_out_seconds":null})"},
  };
  for (const LoginCase& row : kCases) {
    StatusBoard board(kStart);
    board.PublishLogin(row.login);
    EXPECT_EQ(Document(board, kStart + 12500ms)["login"], utils::Json::parse(row.json));
  }
}

TEST(StatusBoardTest, GameShowsPositionLastMoveClocksAndThinkingTime) {
  StatusBoard board(kStart);
  // Three moves, black, white, black: the last is black's at x 3, y 1, and white is to move.
  // Columns count from the left and rows from the top, so on 5x5 this is the fourth letter, D, and
  // row 5 - 1 = 4.
  LiveGame game = GameAfter(3);
  game.white_clock = {.seconds_left = 61.5, .periods_left = 3};
  board.PublishGame(game);
  // Thinking starts at 10 s and the document is read at 12.5 s, hence 2.5 seconds of thinking
  // below.
  board.PublishThinking(kStart + 10s);
  board.PublishPlace({.in_room = true, .room = "41"});

  const utils::Json document = Document(board, kStart + 12500ms);
  const utils::Json& shown = document["game"];
  EXPECT_EQ(shown["position"],
            utils::Json::parse(R"([".....", ".W.B.", "..B..", ".....", "....."])"));
  EXPECT_EQ(shown["last_move"], utils::Json::parse(R"({"colour":"B","x":3,"y":1,"vertex":"D4"})"));
  EXPECT_EQ(shown["moves"].size(), 3u);
  EXPECT_EQ(shown["to_move"], "W");
  EXPECT_EQ(shown["colour"], "W");
  EXPECT_EQ(shown["clocks"]["white"],
            utils::Json::parse(R"({"seconds_left":61.5,"periods_left":3})"));
  EXPECT_EQ(shown["engine_thinking_since"], "2026-12-15T20:00:10.000Z");
  EXPECT_EQ(shown["engine_thinking_seconds"], 2.5);
  EXPECT_EQ(document["place"], utils::Json::parse(R"({"where":"room","room":"41"})"));
}

// The engine's view stays with its game as the game is published anew, and leaves with it.
TEST(StatusBoardTest, AnalysisIsShownWithItsGameOnly) {
  StatusBoard board(kStart);
  board.PublishGame(GameAfter(2));
  EXPECT_TRUE(Document(board, kStart)["game"]["analysis"].is_null());
  EXPECT_EQ(MetricsText(board.Read(), kStart).find("orvex_engine_win_rate"), std::string::npos);

  // The room has to name the game in progress; GameAfter gives its games room "41".
  board.PublishAnalysis("41", {.move_number = 2,
                               .move = "B2",
                               .win_rate = 0.25,
                               .score_lead = -3.5,
                               .visits = 800,
                               .pv = {"B2", "D4"}});
  // The same room with one more move is still the same game: the view stays, and keeps saying it
  // was for move 2.
  board.PublishGame(GameAfter(3));
  EXPECT_EQ(Document(board, kStart)["game"]["analysis"],
            utils::Json::parse(R"({"move_number":2,"move":"B2","win_rate":0.25,)"
                               R"("score_lead":-3.5,"visits":800,"pv":["B2","D4"]})"));
  const std::string metrics = MetricsText(board.Read(), kStart);
  // The newlines on both sides tie the search to a whole sample line, so neither a help line nor a
  // longer number such as 0.255 can match.
  EXPECT_NE(metrics.find("\norvex_engine_win_rate 0.25\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\norvex_engine_score_lead -3.5\n"), std::string::npos) << metrics;

  // Publishing a game from another room is enough to drop the view; the first game need not be
  // withdrawn before.
  LiveGame next = GameAfter(1);
  next.room = "42";
  board.PublishGame(next);
  EXPECT_TRUE(Document(board, kStart)["game"]["analysis"].is_null());
  EXPECT_EQ(MetricsText(board.Read(), kStart).find("orvex_engine_win_rate"), std::string::npos);
}

// A page opened in the middle of a game reads every view of it so far, in the order of the
// moves, with a move asked for again shown by its latest view; another game starts afresh.
TEST(StatusBoardTest, AnalysesOfTheGameInProgressAreKeptByMove) {
  StatusBoard board(kStart);
  // Reads the board anew on each call, so the same lambda shows the list before and after each
  // change.
  auto analyses = [&board] {
    utils::Result<utils::Json> parsed = utils::ParseDynamic(AnalysesJson(board.Read()));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? *parsed : utils::Json();
  };
  EXPECT_EQ(analyses(), utils::Json::parse(R"({"room":null,"analyses":[]})"));
  board.PublishGame(GameAfter(6));
  // Published out of order and with move 4 twice: the list must come back as 2, 4, 6, with 0.125
  // for move 4 in place of the earlier 0.5.
  for (const auto& [move, rate] : {std::pair{4, 0.5}, {2, 0.25}, {6, 0.75}, {4, 0.125}}) {
    board.PublishAnalysis("41", {.move_number = move,
                                 .move = "B2",
                                 .win_rate = rate,
                                 .score_lead = {},
                                 .visits = 1,
                                 .pv = {}});
  }
  const utils::Json shown = analyses();
  EXPECT_EQ(shown["room"], "41");
  std::vector<std::pair<int64_t, double>> views;
  for (const utils::Json& view : shown["analyses"]) {
    views.emplace_back(view["move_number"], view["win_rate"]);
  }
  EXPECT_EQ(views, (std::vector<std::pair<int64_t, double>>{{2, 0.25}, {4, 0.125}, {6, 0.75}}));

  LiveGame next = GameAfter(1);
  next.room = "42";
  // The new room starts with an empty list, and the next view then stands alone in it: nothing of
  // room 41 comes back.
  board.PublishGame(next);
  EXPECT_EQ(analyses()["analyses"], utils::Json::array());
  board.PublishAnalysis(
      "42",
      {.move_number = 1, .move = "C3", .win_rate = 0.5, .score_lead = {}, .visits = 1, .pv = {}});
  EXPECT_EQ(analyses()["analyses"].size(), 1u);
  // Withdrawing the game takes its views along and the room reads as null again.
  board.PublishGame(std::nullopt);
  EXPECT_EQ(analyses(), utils::Json::parse(R"({"room":null,"analyses":[]})"));
}

// GameAfter(4) ends with the pass of the fixed sequence, which has no point on the board to name.
TEST(StatusBoardTest, PassIsShownAsPassAndNoGameAsNull) {
  StatusBoard board(kStart);
  board.PublishGame(GameAfter(4));
  EXPECT_EQ(Document(board, kStart)["game"]["last_move"]["vertex"], "pass");
  board.PublishGame(std::nullopt);
  EXPECT_TRUE(Document(board, kStart)["game"].is_null());
}

// Endings are tallied for won and lost games alike: 2 by resignation, 1 by count and 1 on time
// make up the 4 games. The disconnect has a tally of its own and does not touch them.
TEST(StatusBoardTest, CountersAddUpByOutcomeAndEnding) {
  StatusBoard board(kStart);
  board.CountFinishedGame(true, archive::Ending::kResignation);
  board.CountFinishedGame(false, archive::Ending::kTime);
  board.CountFinishedGame(true, archive::Ending::kCount);
  board.CountFinishedGame(true, archive::Ending::kResignation);
  board.CountDisconnect();
  EXPECT_EQ(Document(board, kStart)["counters"],
            utils::Json::parse(R"({"games":4,"wins":3,"losses":1,"resign":2,"count":1,"time":1,)"
                               R"("left":0,"disconnects":1})"));
}

// The game state counts the policy's resignations, the engine seat publishes the rest of the
// engine's state: neither undoes the other.
TEST(StatusBoardTest, PolicyResignationsOutliveTheEnginesUpdates) {
  StatusBoard board(kStart);
  board.CountPolicyResignation();
  EngineState engine;
  // The resignation tally in `engine` is left untouched. If publishing copied it over the board's
  // own, the counts made before each PublishEngine would be lost and the final 2 could not come
  // out.
  engine.command_line = "gnugo --mode gtp";
  engine.restarts = 2;
  board.PublishEngine(engine);
  board.CountPolicyResignation();
  board.PublishEngine(engine);
  const EngineState shown = board.Read().engine;
  EXPECT_EQ(shown.policy_resignations, 2);
  EXPECT_EQ(shown.restarts, 2);
  EXPECT_EQ(shown.command_line, "gnugo --mode gtp");
}

// 150 + 2 + 99 lines go in and the newest 200 stay, so the first 51 drop out and "entry 51" leads.
// That puts "entry 149" at index 149 - 51 = 98, with the two lines of the single middle call right
// behind it.
TEST(StatusBoardTest, LogKeepsTheLastLinesInOrder) {
  StatusBoard board(kStart);
  for (int i = 0; i < 150; ++i) board.AppendLog(fmt::format("entry {}\n", i));
  board.AppendLog("first of two\nsecond of two\n");
  // No trailing newline this time: an entry makes one line with or without it.
  for (int i = 150; i < 249; ++i) board.AppendLog(fmt::format("entry {}", i));
  const std::deque<std::string> log = board.Read().log;
  ASSERT_EQ(log.size(), StatusBoard::kLogLines);
  EXPECT_EQ(log.front(), "entry 51");
  EXPECT_EQ(log[98], "entry 149");
  EXPECT_EQ(log[99], "first of two");
  EXPECT_EQ(log[100], "second of two");
  EXPECT_EQ(log.back(), "entry 248");
}

// A pipe stands in for the program's output, so the test can read back exactly what the channel
// wrote. The few bytes fit in the pipe's buffer, so writing does not wait for a reader.
TEST(LogFeedTest, FeedsTheBoardWhileTheOutputStaysTheSame) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  utils::OutputChannel channel(pipe_ends[1]);
  StatusBoard board(kStart);
  channel.Write("before\n");
  {
    // The feed works for as long as it lives: the line written before this scope and the one after
    // it reach the output but not the board.
    LogFeed feed(channel, board);
    channel.Write("during one\nand two\n");
  }
  channel.Write("after\n");
  ::close(pipe_ends[1]);
  // The write end has to be closed by now. Otherwise read would block after the last byte instead
  // of returning 0, and the loop below would not end.
  std::string written;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, n);
  ::close(pipe_ends[0]);
  EXPECT_EQ(written, "before\nduring one\nand two\nafter\n");
  EXPECT_EQ(board.Read().log, (std::deque<std::string>{"during one", "and two"}));
}

// Every reading must be one published state: the stones on the board match the moves listed.
TEST(StatusBoardTest, ConcurrentPublishersAndReadersSeeWholeSnapshots) {
  StatusBoard board(kStart);
  std::atomic<bool> publishing = true;
  std::atomic<int> torn = 0;
  std::atomic<int> readings = 0;
  {
    // Declared outside the publishers, so the readers outlast them and are joined at the end of
    // this scope, after the flag has told them to stop.
    std::vector<std::jthread> threads;
    for (int reader = 0; reader < 2; ++reader) {
      threads.emplace_back([&] {
        // The second condition keeps the readers going until ten readings are made between them,
        // even when the publishers finish first.
        while (publishing || readings < 10) {
          const utils::Json game = Document(board, kStart)["game"];
          ++readings;
          // A reading taken before the first game was published has nothing to compare.
          if (game.is_null()) continue;
          size_t stones = 0;
          for (const auto& row : game["position"]) {
            stones +=
                std::ranges::count_if(row.get<std::string>(), [](char c) { return c != '.'; });
          }
          size_t placed = 0;
          // A pass puts no stone down, so it is left out of the number to match against the
          // occupied points.
          for (const auto& move : game["moves"]) placed += move["vertex"] != "pass";
          if (stones != placed) ++torn;
        }
      });
    }
    std::vector<std::jthread> publishers;
    // Offsetting the round by the publisher's number makes the threads publish games of different
    // lengths, 0 to 6 moves, so a snapshot mixing two of them would be likely to disagree with
    // itself.
    for (int publisher = 0; publisher < 3; ++publisher) {
      publishers.emplace_back([&board, publisher] {
        for (int round = 0; round < 300; ++round) {
          board.PublishGame(GameAfter(static_cast<size_t>((round + publisher) % 7)));
          board.CountFinishedGame(round % 2 == 0, archive::Ending::kCount);
          board.RecordThinking(0.3s);
          board.AppendLog("line");
        }
      });
    }
    // Destroying the jthreads joins them, so all publishing is done here. The flag must then fall
    // before `threads` goes out of scope, or its join would wait for readers that keep looping.
    publishers.clear();
    publishing = false;
  }
  EXPECT_EQ(torn, 0);
  const Snapshot last = board.Read();
  // 3 publishers with 300 rounds each make 900 games and 900 thinking times. The even rounds are
  // wins, 150 for each publisher, so 450. A lower figure means an update was lost.
  EXPECT_EQ(last.counters.games, 900);
  EXPECT_EQ(last.counters.wins, 450);
  EXPECT_EQ(last.thinking.Count(), 900);
  EXPECT_EQ(last.log.size(), StatusBoard::kLogLines);
}

}  // namespace
}  // namespace orvex::status
