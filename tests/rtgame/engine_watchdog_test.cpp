// An engine that hangs or thinks slowly, against the move's deadline: one that runs out of time is
// stopped and replaced, and the move asked again while the clock allows; otherwise the game is
// ended the way the settings say. Deadlines here are one or two seconds (the cap's least value).

#include <gmock/gmock.h>
#include <signal.h>

#include <cerrno>

#include "play_fixture.h"

namespace orvex::rtgame::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Black's move c3 on 9 lines, the first of the game.
const utils::Json kMoveC3 = {{"move", {{"x", 2}, {"y", 6}, {"c", "1"}, {"mcnt", 1}}}};

class EngineWatchdogTest : public PlayTest {
 protected:
  // Starts `engine` with a move deadline of at most `cap` seconds, then a 9-line game in which the
  // play client is black and to move, with `clock` merged into the game information.
  void StartAsBlack(const std::string& engine, int64_t cap,
                    const utils::Json& clock = utils::Json::object()) {
    config_.MoveDeadlineCap = cap;
    StartGame(engine);
    utils::Json info = NineByNine();
    info.update(clock);
    InitGame(info);
  }

  // A fake engine in serve mode that answers c3 and records its commands.
  std::string Engine(const std::string& directives) {
    return FakeEngine("record " + PathOf("commands") + "\nmoves c3\n" + directives + "\nserve\n");
  }

  int64_t EnginePid() const { return status_board_.Read().engine.pid; }
};

TEST_F(EngineWatchdogTest, AnEngineThatHangsOnceIsReplacedAndTheMoveAskedAgain) {
  StartAsBlack(Engine("hang-genmove 1 " + PathOf("hung-once")), 1);

  EXPECT_THAT(Sent("gen_move"), ElementsAre(WithEnvelope("57", kMoveC3)));
  EXPECT_THAT(SentNames(), ::testing::Not(Contains("give_up")));
  EXPECT_EQ(output_.CountLog("did not answer \"genmove black\" within 1s"), 1u);
  std::vector<std::string> commands = EngineCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "genmove black"), 2);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "protocol_version"), 2);
  const status::EngineState engine = status_board_.Read().engine;
  EXPECT_EQ(engine.deadlines_missed, 1);
  EXPECT_EQ(engine.restarts, 1);
  EXPECT_EQ(engine.watchdog_endings, 0);  // the second try answered: the game goes on
}

TEST_F(EngineWatchdogTest, AnEngineWithNoTimeForAnotherTryEndsTheGameAsConfigured) {
  struct EndCase {
    const char* name;
    config::EngineTimeoutAction action;
    // The clock in the game information; none: the cap alone sets the deadline.
    utils::Json clock;
    const char* why;
    const char* sent;
  };
  // Three seconds of main time and no byo-yomi: a deadline of one second, then nothing left.
  const utils::Json kShortClock = {
      {"blackReadTime", 3}, {"blackReadSecLimit", 0}, {"readSecTime", 0}};
  const EndCase cases[] = {
      {"every try hangs, resign", config::EngineTimeoutAction::kResign, utils::Json::object(),
       "the engine ran out of time twice on this move; the game is resigned", "give_up"},
      {"every try hangs, count", config::EngineTimeoutAction::kCount, utils::Json::object(),
       "the engine ran out of time twice on this move; the game is counted as it stands",
       "final_score"},
      {"the clock leaves no time for a second try", config::EngineTimeoutAction::kResign,
       kShortClock, "too little time is left to ask a new engine; the game is resigned", "give_up"},
  };
  Route("/api/score", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"Status":1200,"Result":{"cn":-2.5}})", "application/json");
  });
  for (const EndCase& row : cases) {
    SCOPED_TRACE(row.name);
    session_.Establish("tok", 815);
    config_.OnEngineTimeout = row.action;
    StartAsBlack(Engine("hang-genmove 1"), 1, row.clock);
    EXPECT_EQ(output_.CountLog(row.why), 1u);
    EXPECT_THAT(Sent("gen_move"), IsEmpty());
    EXPECT_THAT(SentNames(), Contains(row.sent));
    EXPECT_EQ(status_board_.Read().engine.watchdog_endings, 1);
    // The saved game names the watchdog as what gave it up.
    Deliver("update_game", {{"status", 3}, {"resultDesc", "白中盘胜"}});
    ASSERT_TRUE(Eventually([this] {
      const auto saved = games_.List();
      return saved && !saved->empty() && saved->back().given_up_by == "watchdog";
    }));
    game_.reset();
  }
}

TEST_F(EngineWatchdogTest, AHungEngineThatIgnoresSigtermIsKilledAndReaped) {
  StartGame(Engine("hang-genmove 1 " + PathOf("hung-once") + "\nhang-ignores-sigterm"));
  const int64_t first = EnginePid();
  config_.MoveDeadlineCap = 1;
  SetConfig(config_);
  InitGame(NineByNine());

  EXPECT_NE(EnginePid(), first);
  // Reaped: not even a zombie is left to signal.
  EXPECT_EQ(::kill(static_cast<pid_t>(first), 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_THAT(Sent("gen_move"), ElementsAre(WithEnvelope("57", kMoveC3)));
}

TEST_F(EngineWatchdogTest, ASlowEngineWithinTheDeadlineIsNeverInterrupted) {
  StartAsBlack(Engine("delay genmove 700"), 2);
  EXPECT_THAT(Sent("gen_move"), ElementsAre(WithEnvelope("57", kMoveC3)));
  EXPECT_EQ(status_board_.Read().engine.restarts, 0);
  EXPECT_EQ(output_.CountLog("did not answer"), 0u);
}

TEST_F(EngineWatchdogTest, TheEngineIsToldTheTimeLeftWhenTheGameInformationGivesIt) {
  struct TimeLeftCase {
    const char* name;
    utils::Json clock;
    std::vector<std::string> told;
  };
  const TimeLeftCase cases[] = {
      {"in byo-yomi: the period less 5 s and the periods left",
       {{"blackReadTime", 0}, {"blackReadSecLimit", 2}, {"readSecTime", 30}},
       {"time_left black 25 2"}},
      {"no periods left in the information: nothing", {{"blackReadTime", 0}}, {}},
  };
  for (const TimeLeftCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(PathOf("commands"));
    StartAsBlack(Engine("answer known_command = true\\n\\n"), 300, row.clock);
    std::vector<std::string> told;
    for (const std::string& command : EngineCommands()) {
      if (command.starts_with("time_left")) told.push_back(command);
    }
    EXPECT_EQ(told, row.told);
    EXPECT_THAT(EngineCommands(), Contains("genmove black"));
    game_.reset();
  }
}

// An engine that manages its own clock, as KataGo does, spends what it is told less about a
// second: the time it is told never leads it past the move's deadline, in main time (here without
// byo-yomi, where the first try leaves room for a second) and in byo-yomi periods of 10 s and 5 s.
// About 6 s in all.
TEST_F(EngineWatchdogTest, AnEngineThatSpendsTheTimeItIsToldIsNeverCutOff) {
  struct ClockCase {
    const char* name;
    utils::Json clock;
  };
  const ClockCase cases[] = {
      {"main time, no byo-yomi",
       {{"blackReadTime", 12}, {"blackReadSecLimit", 0}, {"readSecTime", 0}, {"readSecLimit", 0}}},
      {"byo-yomi periods of 10 s",
       {{"blackReadTime", 0}, {"blackReadSecLimit", 3}, {"readSecTime", 10}}},
      {"byo-yomi periods of 5 s",
       {{"blackReadTime", 0}, {"blackReadSecLimit", 3}, {"readSecTime", 5}}},
  };
  for (const ClockCase& row : cases) {
    SCOPED_TRACE(row.name);
    StartAsBlack(Engine("answer known_command = true\\n\\n\nspend-told-time"), 300, row.clock);
    EXPECT_THAT(Sent("gen_move"), ElementsAre(WithEnvelope("57", kMoveC3)));
    EXPECT_EQ(output_.CountLog("did not answer"), 0u);
    EXPECT_EQ(status_board_.Read().engine.restarts, 0);
    game_.reset();
  }
}

}  // namespace
}  // namespace orvex::rtgame::testing
