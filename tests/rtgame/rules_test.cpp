// The play client's pure rules, by tables of cases: no engine, no socket, no thread.

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>

#include "rtgame/game_state.h"
#include "rtgame/invitation.h"
#include "rtgame/seat/engine_order.h"
#include "rtgame/seat/engine_seat.h"

namespace orvex::rtgame {
namespace {

using namespace std::chrono_literals;

// RefusalReason has three kinds of result: nullopt lets the invitation pass, an empty text refuses
// it without a line to show, and any other text is the reason shown. Each row starts from an
// invitation that passes and changes what its name says.
TEST(InvitationRules, RefusalReasonNamesTheFirstRuleAnInvitationBreaks) {
  struct RefusalCase {
    const char* name;
    utils::Json detail;
    std::function<void(config::GameConfig&)> rules;
    std::optional<std::string> reason;
  };
  // Well inside the time limits and without handicap. The scores 1500 and 1550 differ by 50, the
  // number the score rows are built around.
  const utils::Json fair = {{"regular_time", 600},   {"readsec_time", 30},
                            {"handicap", 0},         {"create_by", "77"},
                            {"creator_name", "kim"}, {"accepter_score", 1500},
                            {"creator_score", 1550}};
  // Works on a copy of the fair invitation, so one row's change can't reach another.
  auto with = [&fair](const char* key, utils::Json value) {
    utils::Json detail = fair;
    detail[key] = std::move(value);
    return detail;
  };
  auto none = [](config::GameConfig&) {};
  // The limits are inclusive: 7200 seconds of main time pass and 7201 are refused. The byo-yomi
  // "121" shows that numeric text counts as a number. The score difference is |1500 - 1550| = 50,
  // so an accepted 49.5 refuses and 50 passes; -1 switches the check off, even for 7500. When the
  // time and the block list both object, the time gives the reason.
  const RefusalCase cases[] = {
      {"a fair invitation passes", fair, none, std::nullopt},
      {"main time over two hours", with("regular_time", 7201), none,
       "此邀请为主时间超过2个小时，拒绝邀请"},
      {"main time of exactly two hours", with("regular_time", 7200), none, std::nullopt},
      {"byo-yomi over two minutes", with("readsec_time", "121"), none,
       "此邀请为对读秒时间超过2分钟，拒绝邀请"},
      {"more handicap than accepted, without a line", with("handicap", 3),
       [](config::GameConfig& rules) { rules.AcceptHandicap = 2; }, ""},
      {"an inviter on the block list", fair,
       [](config::GameConfig& rules) {
         // The inviter's id 77 stands second here, so the match must look past the first entry.
         rules.AcceptBlack = {{"12", "77"}};
       },
       "kim 在邀请黑名单中，拒绝此人的邀请"},
      {"a score difference over the accepted one", fair,
       [](config::GameConfig& rules) { rules.AcceptSection = 49.5; },
       "kim 的积分不在邀请积分差中，拒绝此邀请。"},
      {"a difference within the accepted one", fair,
       [](config::GameConfig& rules) { rules.AcceptSection = 50; }, std::nullopt},
      {"-1 accepts any difference", with("creator_score", 9000),
       [](config::GameConfig& rules) { rules.AcceptSection = -1; }, std::nullopt},
      {"time comes before the block list", with("regular_time", 9000),
       [](config::GameConfig& rules) { rules.AcceptBlack = {{"77"}}; },
       "此邀请为主时间超过2个小时，拒绝邀请"},
      {"a detail that is no object reads as empty", utils::Json::array(), none, std::nullopt},
  };
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Fresh rules for each row: no handicap and any score difference, then the row's own change.
    // An invitation read from an array has no fields, which breaks none of these rules.
    config::GameConfig rules;
    rules.AcceptHandicap = 0;
    rules.AcceptSection = -1;
    row.rules(rules);
    EXPECT_EQ(RefusalReason(ReadInvitation(row.detail), rules), row.reason);
  }
}

TEST(InvitationRules, ANoticeIsAnInvitationOnlyWhenItsTypeIsInvite) {
  struct Case {
    std::string name;
    socketio::Texts notice;
    // An empty id still means an invitation; nullopt means the notice is something else. The
    // caller can't treat the two alike.
    std::optional<std::string> id;
  };
  const std::vector<Case> cases = {
      {"an invitation", {{"type", "invite"}, {"invite_id", "77"}}, "77"},
      {"an invitation without an id", {{"type", "invite"}}, ""},
      {"another notice", {{"type", "message"}, {"invite_id", "77"}}, std::nullopt},
      {"no type", {{"invite_id", "77"}}, std::nullopt},
      {"a type in other letters", {{"type", "Invite"}, {"invite_id", "77"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadInvitationNotice(c.notice), c.id) << c.name;
}

// The role decides whose fields form the own clock and the away flag: 1 reads the black ones, -1
// the white ones. A field the server has not sent stays unknown instead of becoming zero.
TEST(GameStateDecoding, ReadsTheStateAndTheOwnClockFromTheGameInformation) {
  struct StateCase {
    const char* name;
    utils::Json info;
    GameStatus status;
    std::optional<sgf::Colour> role;
    ClockReading clock;
    bool away;
  };
  // For black, 95.5 seconds become 95500 ms. In the white row blackReadTime 400 must be ignored,
  // whiteReadTime 0 is a known zero, and the missing readSecTime leaves the period length unknown.
  // Without a role there is no own clock at all.
  const StateCase cases[] = {
      {"nothing known", utils::Json::object(), GameStatus::kNotStarted, std::nullopt, {}, false},
      {"black playing, clock in main time",
       {{"status", 2},
        {"role", 1},
        {"blackReadTime", 95.5},
        {"blackReadSecLimit", 3},
        {"readSecTime", 30}},
       GameStatus::kPlaying,
       sgf::Colour::kBlack,
       {.main_time_left = 95500ms, .periods_left = 3, .period_length = 30s},
       false},
      {"white reads white's fields, numbers as text",
       {{"status", "3"},
        {"role", -1},
        {"whiteReadTime", 0},
        {"whiteReadSecLimit", 1},
        {"blackReadTime", 400},
        {"whiteIsOff", 1}},
       GameStatus::kFinished,
       sgf::Colour::kWhite,
       {.main_time_left = 0ms, .periods_left = 1, .period_length = std::nullopt},
       true},
      {"a status the play client does not act on",
       {{"status", 7}},
       GameStatus::kOther,
       std::nullopt,
       {},
       false},
      {"status 1 is not started yet",
       {{"status", 1}, {"role", 1}, {"blackIsOff", 1}},
       GameStatus::kNotStarted,
       sgf::Colour::kBlack,
       {},
       true},
  };
  for (const StateCase& row : cases) {
    SCOPED_TRACE(row.name);
    platform::InfoMap info;
    info.BatchSet(row.info);
    const GameState state = ReadGameState(info);
    EXPECT_EQ(state.status, row.status);
    EXPECT_EQ(state.role, row.role);
    EXPECT_EQ(state.own_clock.main_time_left, row.clock.main_time_left);
    EXPECT_EQ(state.own_clock.periods_left, row.clock.periods_left);
    EXPECT_EQ(state.own_clock.period_length, row.clock.period_length);
    // Follows the own colour's flag: whiteIsOff when playing white, blackIsOff when playing black.
    EXPECT_EQ(state.WeAreAway(), row.away);
  }
}

TEST(GameStateDecoding, ReadsMovesRoomsAndCountingRequests) {
  // The colour may be text, here "-1" for white. Column 3 counted from 0 is d, and row 15 counted
  // from the top of 19 lines is 19 - 15 = 4, hence "d4".
  const auto move = ReadMoveEvent({{"move", {{"x", 3}, {"y", 15}, {"c", "-1"}, {"mcnt", 12}}}});
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->Stone(), (sgf::Stone{3, 15, sgf::Colour::kWhite}));
  EXPECT_EQ(move->number, 12);
  EXPECT_EQ(move->Vertex(19), "d4");
  // Both coordinates at -1 mean a pass. A missing move count reads as 0 and does not make the
  // event unreadable.
  const auto pass = ReadMoveEvent({{"move", {{"x", -1}, {"y", -1}, {"c", 1}}}});
  ASSERT_TRUE(pass.has_value());
  EXPECT_EQ(pass->Vertex(19), "pass");
  EXPECT_EQ(pass->number, 0);
  // One defect each: no move, a move that is no object, no y, a coordinate as text, no colour, and
  // a colour that is neither 1 nor -1. An unreadable move gives nothing rather than a guessed
  // stone.
  for (const utils::Json& unreadable :
       {utils::Json::object(), utils::Json{{"move", 5}}, utils::Json{{"move", {{"x", 3}}}},
        utils::Json{{"move", {{"x", "3"}, {"y", 4}, {"c", 1}}}},
        utils::Json{{"move", {{"x", 3}, {"y", 4}}}},
        utils::Json{{"move", {{"x", 3}, {"y", 4}, {"c", 0}}}}}) {
    EXPECT_FALSE(ReadMoveEvent(unreadable).has_value()) << unreadable.dump();
  }

  // The room must arrive as a number, whose fraction is cut off: 57.9 gives "57". The text "57" is
  // not accepted.
  EXPECT_EQ(ReadWaitingRoom({{"room", 57}}), "57");
  EXPECT_EQ(ReadWaitingRoom({{"room", 57.9}}), "57");
  EXPECT_EQ(ReadWaitingRoom({{"room", "57"}}), std::nullopt);

  // Type 1 as a number marks the request, and the text "1" does not count. The count itself may be
  // text, and is 0 when the rule is missing.
  EXPECT_EQ(ReadCountingRequest({{"type", 1}, {"rule", {{"cn", "-2.5"}}}}), -2.5);
  EXPECT_EQ(ReadCountingRequest({{"type", 1}}), 0);
  EXPECT_EQ(ReadCountingRequest({{"type", 2}, {"rule", {{"cn", 3}}}}), std::nullopt);
  EXPECT_EQ(ReadCountingRequest({{"type", "1"}}), std::nullopt);

  // The numeric id becomes the text form that rooms have elsewhere, 812 to "812".
  const ListedGame listed = ReadListedGame({{"id", 812}, {"status", 3}});
  EXPECT_EQ(listed.room, "812");
  EXPECT_EQ(listed.status, GameStatus::kFinished);
}

// What "init", "area_scoring" and "unauthorized" bring, each read out of one payload.
TEST(GameStateDecoding, ReadsTheGameInformationOfInitAndAreaScoringAndTheRefusal) {
  // The three expected values belong to three readers; a payload meant for one should give nothing
  // in the other two.
  struct Case {
    std::string name;
    utils::Message payload;
    std::optional<utils::Json> game_info;
    std::optional<utils::Json> update;
    std::string refusal;
  };
  const utils::Json info{{"hands_count", 3}};
  // An empty object is treated differently by the two readers: as game information it counts as
  // none, as a scoring update it counts as present. A refusal whose message is no text reads as
  // empty, the same as no message.
  const std::vector<Case> cases = {
      {"an empty payload", utils::Json::object(), std::nullopt, std::nullopt, ""},
      {"game information", {{"game_info", info}}, info, std::nullopt, ""},
      {"empty game information",
       {{"game_info", utils::Json::object()}},
       std::nullopt,
       std::nullopt,
       ""},
      {"game information that is no object", {{"game_info", "x"}}, std::nullopt, std::nullopt, ""},
      {"an update", {{"type", 1}, {"update_game", info}}, std::nullopt, info, ""},
      {"an empty update",
       {{"update_game", utils::Json::object()}},
       std::nullopt,
       utils::Json::object(),
       ""},
      {"an update that is no object", {{"update_game", 5}}, std::nullopt, std::nullopt, ""},
      {"a refusal", {{"message", "token expired"}}, std::nullopt, std::nullopt, "token expired"},
      {"a refusal that is no text", {{"message", 401}}, std::nullopt, std::nullopt, ""},
  };
  // The readers return a pointer, null for nothing found. Copying the object into an optional
  // makes the comparison about contents, not addresses.
  auto value = [](const utils::Json* found) {
    return found == nullptr ? std::nullopt : std::optional<utils::Json>(*found);
  };
  // Every reader sees every payload, which also checks that none picks up another event's fields.
  for (const Case& c : cases) {
    EXPECT_EQ(value(ReadInitGameInfo(c.payload)), c.game_info) << c.name;
    EXPECT_EQ(value(ReadScoringUpdate(c.payload)), c.update) << c.name;
    EXPECT_EQ(ReadRefusalMessage(c.payload), c.refusal) << c.name;
  }
}

// The platform may send any number the getters read as numeric text: every field of the game
// information, the clock, the move and the count reads the same either way.
utils::Json AsText(const utils::Json& message) {
  // Builds a new object, so the caller's numbers remain for the comparison. Only top-level members
  // are converted.
  utils::Json text = utils::Json::object();
  for (const auto& [key, value] : message.items()) {
    // Goes through InfoMap so that the text is what its own GetString makes of the number, not
    // another formatting.
    platform::InfoMap field;
    field.Set(key, value);
    text[key] = value.is_number() ? utils::Json(field.GetString(key)) : value;
  }
  return text;
}

// Puts a whole state into one line, so one comparison covers many fields and a failure shows both
// states in full. A field added to GameState is compared by the text test only once it is added
// here too.
std::string Described(const GameState& state) {
  // Writes a missing colour as "none", which keeps it apart from both server codes.
  auto code = [](const std::optional<sgf::Colour>& colour) {
    return colour ? std::to_string(sgf::ServerCode(*colour)) : std::string("none");
  };
  // Writes a missing time as "unknown", so that it differs from a known 0.
  auto ms = [](const std::optional<std::chrono::milliseconds>& value) {
    return value ? std::to_string(value->count()) : std::string("unknown");
  };
  const ClockReading& own = state.own_clock;
  return fmt::format(
      "status {} role {} to move {} hands {} size {} black main {} period {} periods {} white "
      "main {} black periods {} white periods {} komi {} result {} start {} own main {} own "
      "periods {} own period {} away {} {} table {} {}",
      static_cast<int>(state.status), code(state.role), code(state.cur_color), state.hands_count,
      state.board_size, state.black_read_time, state.read_sec_time, state.read_sec_limit,
      state.white_read_time, state.black_periods_left, state.white_periods_left, state.komi,
      code(state.result), state.start_time, ms(own.main_time_left),
      own.periods_left ? std::to_string(*own.periods_left) : "unknown", ms(own.period_length),
      state.black_is_off, state.white_is_off, state.black_name, state.result_desc);
}

// A komi of 0 is a komi the server gives; only a missing or null one leaves it to the record.
TEST(GameStateDecoding, KomiIsGivenWhenTheInformationHoldsOne) {
  // The value alone can't tell a komi of 0 from none, since both read as 0; the separate flag
  // does.
  struct Case {
    std::string name;
    utils::Json info;
    bool given;
    double komi;
  };
  const std::vector<Case> cases = {
      {"a number", {{"komi", 7.5}}, true, 7.5},   {"numeric text", {{"komi", "6.5"}}, true, 6.5},
      {"zero", {{"komi", 0}}, true, 0},           {"null", {{"komi", nullptr}}, false, 0},
      {"missing", {{"boardSize", 19}}, false, 0},
  };
  for (const Case& c : cases) {
    platform::InfoMap info;
    info.BatchSet(c.info);
    const GameState state = ReadGameState(info);
    EXPECT_EQ(state.komi_given, c.given) << c.name;
    EXPECT_EQ(state.komi, c.komi) << c.name;
  }
}

// An opponent's move hands the turn over until the server's next information says otherwise.
TEST(GameStateDecoding, TheColourToMoveSetAfterAMoveReadsBack) {
  // Starts from the opposite colour, so the test fails if SetColourToMove leaves the old value.
  // The move count of 3 must survive, as only the turn changes.
  for (const sgf::Colour colour : {sgf::Colour::kBlack, sgf::Colour::kWhite}) {
    platform::InfoMap info;
    info.BatchSet({{"curColor", sgf::ServerCode(sgf::Opposite(colour))}, {"handsCount", 3}});
    SetColourToMove(info, colour);
    const GameState state = ReadGameState(info);
    EXPECT_EQ(state.cur_color, colour);
    EXPECT_EQ(state.hands_count, 3);
  }
}

TEST(GameStateDecoding, NumbersSentAsTextReadAsTheNumbers) {
  // Each clock field differs between the colours, 95 and 20 seconds, 2 and 3 periods, so reading
  // the wrong side would show. Names and the result text are no numbers and stay as they are.
  const utils::Json game = {{"status", 2},
                            {"curColor", -1},
                            {"handsCount", 57},
                            {"boardSize", 19},
                            {"blackReadTime", 95},
                            {"whiteReadTime", 20},
                            {"readSecTime", 15},
                            {"readSecLimit", 3},
                            {"blackReadSecLimit", 2},
                            {"whiteReadSecLimit", 3},
                            {"komi", 6.5},
                            {"result", -1},
                            {"startTime", 1766000000},
                            {"blackIsOff", 1},
                            {"whiteIsOff", 0},
                            {"blackIsReadSec", 1},
                            {"blackName", "kim"},
                            {"resultDesc", "白中盘胜"}};
  // Both roles are needed because the own clock comes from different fields for each.
  for (int role : {1, -1}) {
    utils::Json numbers = game;
    numbers["role"] = role;
    platform::InfoMap as_numbers;
    as_numbers.BatchSet(numbers);
    platform::InfoMap as_text;
    as_text.BatchSet(AsText(numbers));
    const GameState state = ReadGameState(as_numbers);
    // Compares the text reading with the number reading, so no expected values have to be listed
    // twice.
    EXPECT_EQ(Described(ReadGameState(as_text)), Described(state)) << "role " << role;
    // Guards the comparison above: two states with an unknown clock would also be equal.
    EXPECT_TRUE(state.own_clock.main_time_left && state.own_clock.periods_left &&
                state.own_clock.period_length)
        << Described(state);
    // The table keeps the time as text, "95", while the byo-yomi flag sent as "1" must become a
    // true value.
    const GameInfoText table = ReadGameInfoText(as_text);
    EXPECT_EQ(table.black_read_time, "95");
    EXPECT_TRUE(table.black_is_read_sec);
  }

  // Clock updates arrive one field at a time, merged into what the server sent before.
  platform::InfoMap merged;
  // Only white's fields are given, to match role -1; the number of periods is still missing.
  merged.BatchSet(AsText({{"role", -1}, {"whiteReadTime", 60}, {"readSecTime", 15}}));
  // Adds the periods without clearing what came before, so the clock ends with 60 s from the first
  // message, 3 periods from this one and 15 s again from the first.
  merged.BatchSet(AsText({{"whiteReadSecLimit", 3}}));
  const ClockReading clock = ReadGameState(merged).own_clock;
  EXPECT_EQ(clock.main_time_left, 60s);
  EXPECT_EQ(clock.periods_left, 3);
  EXPECT_EQ(clock.period_length, 15s);

  // The colour and the move count are the parts that may arrive as text; both versions must give
  // the same stone and number.
  const utils::Json move = {{"x", 3}, {"y", 15}, {"c", -1}, {"mcnt", 12}};
  utils::Json move_as_text = AsText(move);
  move_as_text["x"] = 3;  // the coordinates are numbers only
  move_as_text["y"] = 15;
  const auto from_numbers = ReadMoveEvent({{"move", move}});
  const auto from_text = ReadMoveEvent({{"move", move_as_text}});
  ASSERT_TRUE(from_numbers && from_text);
  EXPECT_EQ(from_text->Stone(), from_numbers->Stone());
  EXPECT_EQ(from_text->number, from_numbers->number);
  EXPECT_EQ(from_text->colour, sgf::Colour::kWhite);

  // The type stays a number here, because a request with a text type is not recognised.
  EXPECT_EQ(ReadCountingRequest({{"type", 1}, {"rule", AsText({{"cn", -2.5}})}}), -2.5);
  EXPECT_EQ(ReadListedGame(AsText({{"id", 812}, {"status", 2}})).status, GameStatus::kPlaying);
}

// Beyond the numbers, a field reads as the getters read it: unreadable text is 0, a clock beyond
// any game's length is held within range.
TEST(GameStateDecoding, ClockFieldsThatAreNoNumberReadAsTheGettersReadThem) {
  // Three kinds of odd value at once: text that is no number, a boolean, and text that reads as
  // infinity.
  platform::InfoMap info;
  info.BatchSet({{"role", 1},
                 {"blackReadTime", "soon"},
                 {"blackReadSecLimit", true},
                 {"readSecTime", "inf"}});
  // "soon" gives 0 ms and true gives 1 period: the fields were sent, so they are known, however
  // odd their content.
  const ClockReading clock = ReadGameState(info).own_clock;
  EXPECT_EQ(clock.main_time_left, 0ms);
  EXPECT_EQ(clock.periods_left, 1);
  ASSERT_TRUE(clock.period_length.has_value());
  // Infinity has no integer number of milliseconds, so it must be held at a large finite value;
  // this asks for more than a year and leaves the exact limit open.
  EXPECT_GT(*clock.period_length, std::chrono::hours(24 * 365));
  // Overwrites the earlier values. "nan" reads as 0, but null makes the field unknown, unlike
  // unreadable text, which is a known 0.
  info.BatchSet({{"readSecTime", "nan"}, {"blackReadTime", nullptr}});
  EXPECT_EQ(ReadGameState(info).own_clock.period_length, 0ms);
  EXPECT_EQ(ReadGameState(info).own_clock.main_time_left, std::nullopt);
}

// Five seconds are taken off a period of at least five: 30 gives 25 and 5 gives 0, while 3 is too
// short and stays 3. A limit of -1 means none; 0 is a real limit and leaves no time.
TEST(EngineClockRules, TheEngineClockKeepsFiveSecondsOfThePeriodAndHonoursTheLimits) {
  struct ClockCase {
    int64_t main_time;
    int64_t byo_yomi;
    int64_t main_limit;
    int64_t byo_limit;
    EngineClock clock;
  };
  // The reserve comes off before the limit applies: 30 becomes 25 and is then cut to 10, not to 10
  // - 5. In the same row the main limit of 900 lies above 600 and changes nothing.
  const ClockCase cases[] = {
      {600, 30, -1, -1, {600, 25}},  {600, 3, -1, -1, {600, 3}},    {600, 5, -1, -1, {600, 0}},
      {600, 30, 300, -1, {300, 25}}, {600, 30, 900, 10, {600, 10}}, {600, 30, 0, 0, {0, 0}},
  };
  for (const ClockCase& row : cases) {
    GameClock game;
    game.main_time = row.main_time;
    game.byo_yomi = row.byo_yomi;
    SeatSettings limits;
    limits.main_time_cap = row.main_limit;
    limits.byo_yomi_cap = row.byo_limit;
    // The message lists the four inputs, since the rows have no names.
    EXPECT_EQ(ClockFor(game, limits), row.clock)
        << row.main_time << " " << row.byo_yomi << " " << row.main_limit << " " << row.byo_limit;
  }
}

// An answer can be decided late, when the game has moved on or the connection has been replaced.
// IsCurrent compares the turn it was asked for with the present turn and with the last move sent.
TEST(CurrencyCheck, AnAnswerGoesOutOnlyForTheTurnTheGameStateGivesNow) {
  const Ticket asked{.room = "57", .turn = 4, .connection = 2};
  struct CurrencyCase {
    const char* name;
    // The turn the game state gives at the moment of sending; nullopt when the play client is not
    // to move.
    std::optional<Ticket> now;
    // The ticket of the last move that went out; nullopt when none has.
    std::optional<Ticket> sent;
    bool current;
  };
  // Room and turn must match the present ones, but the connection need not: an answer decided on
  // connection 2 may go out on 3. A move already sent blocks a repeat only on the same connection.
  // Sent on 2 with 3 now in use, turn 4 may be sent again, because the server still gives that
  // turn. A move sent for turn 2 doesn't block turn 4.
  const CurrencyCase cases[] = {
      {"the same turn, nothing sent", asked, std::nullopt, true},
      {"decided on a connection since replaced", Ticket{"57", 4, 3}, std::nullopt, true},
      {"no longer the play client's turn", std::nullopt, std::nullopt, false},
      {"another room", Ticket{"58", 4, 2}, std::nullopt, false},
      {"the server has counted the move", Ticket{"57", 5, 2}, std::nullopt, false},
      {"the move went out on this connection", asked, asked, false},
      {"the move went out on a connection since replaced", Ticket{"57", 4, 3}, asked, true},
      {"an earlier move went out", asked, Ticket{"57", 2, 2}, true},
  };
  for (const CurrencyCase& row : cases) {
    EXPECT_EQ(IsCurrent(asked, row.now, row.sent), row.current) << row.name;
  }
}

// The turn number is one more than the larger of the server's move count and the record's, as
// either can be ahead of the other.
TEST(CurrencyCheck, TheTurnIsThePlayClientsMoveAfterWhatTheServerAndTheRecordHold) {
  GameState state;
  state.status = GameStatus::kPlaying;
  state.role = sgf::Colour::kWhite;
  state.hands_count = 6;
  // The server has counted 6 moves and the record holds 4, so the turn is 7. The room and the
  // connection number pass into the ticket unchanged.
  EXPECT_EQ(TurnOf(state, 4, sgf::Colour::kWhite, "57", 2), (Ticket{"57", 7, 2}));
  // Now the record is ahead with 9 moves against 6, so the turn is 10.
  EXPECT_EQ(TurnOf(state, 9, sgf::Colour::kWhite, "57", 2), (Ticket{"57", 10, 2}));
  // The play client is white and black is to move, so there is no turn to answer for.
  EXPECT_EQ(TurnOf(state, 9, sgf::Colour::kBlack, "57", 2), std::nullopt);
  // White would be to move again, so the finished status alone takes the turn away.
  state.status = GameStatus::kFinished;
  EXPECT_EQ(TurnOf(state, 9, sgf::Colour::kWhite, "57", 2), std::nullopt);
}

}  // namespace
}  // namespace orvex::rtgame
