// The operator's view over loopback HTTP: /status, /metrics, /games and the saved records, and
// names of records that must not be served.

#include <gmock/gmock.h>

#include "archive/game_record.h"
#include "centre_fixture.h"
#include "controller/game_review.h"
#include "go/kifu.h"
#include "status/metrics_text.h"
#include "utils/json_text.h"

namespace orvex::controller::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Builds a three-move game starting the given number of hours after midnight UTC on 15 December
// 2026. Start and room together make the record's file name: "501" and 20h give
// 20261215-200000-room-501.sgf, the name the tests below spell out.
archive::FinishedGame GameInRoom(const std::string& room, std::chrono::hours start) {
  archive::FinishedGame game;
  game.room = room;
  game.started = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + start;
  game.ended = game.started + 300s;
  game.board_size = 9;
  game.black_name = "orvex-bot";
  game.white_name = "kim";
  game.result = "B+R";
  game.ending = archive::Ending::kResignation;
  // The move at (-1, -1) is a pass: it adds no stone but still counts as a move.
  game.moves = {
      {4, 4, sgf::Colour::kBlack}, {2, 2, sgf::Colour::kWhite}, {-1, -1, sgf::Colour::kBlack}};
  return game;
}

// The state the play client publishes after playing `moves` on a 9x9 board.
status::LiveGame GamePlaying(const std::vector<sgf::Stone>& moves) {
  sgf::Kifu kifu;
  kifu.SetSize(9);
  kifu.Last();
  // Playing the moves on a real board makes the rows and the side to move follow from them, and an
  // illegal move fails the test. EXPECT is used because ASSERT cannot return from a function that
  // yields a value.
  for (const sgf::Stone& move : moves) EXPECT_TRUE(kifu.Play(move));
  status::LiveGame game;
  game.room = "77";
  game.board_size = 9;
  game.moves = moves;
  game.position = status::BoardRows(kifu.CurPos());
  game.to_move = kifu.CurColor();
  return game;
}

// The tests write to the status board and the game store directly, in the play client's place, and
// read the outcome back over HTTP.
class StatusRoutesTest : public CentreTest {
 protected:
  StatusRoutesTest() { StartCentre(); }

  // Fetches a target that must answer 200 with JSON. Failures are recorded without stopping the
  // test, and the caller then gets a null value. Replies with another status need Client() or
  // RawGet instead.
  utils::Json JsonAt(const std::string& target) {
    auto reply = Client().Get(target);
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
    utils::Result<utils::Json> parsed = utils::ParseDynamic(reply->body);
    EXPECT_TRUE(parsed.ok()) << reply->body;
    return parsed.ok() ? *parsed : utils::Json();
  }

  /// The whole reply to a GET of `target` sent exactly as written.
  std::string RawGet(const std::string& target) const {
    // The target goes out as written, since a client library might encode or tidy it. The Host
    // line needs the port, or the centre would answer 403 before looking at the target.
    return RawExchange(centre_->Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                            std::to_string(centre_->Port()) +
                                            "\r\nConnection: close\r\n\r\n");
  }
};

TEST_F(StatusRoutesTest, StatusShowsEachPublishedPosition) {
  EXPECT_TRUE(JsonAt("/status")["game"].is_null());
  std::vector<sgf::Stone> moves = {{4, 4, sgf::Colour::kBlack}};
  status_board_.PublishGame(GamePlaying(moves));
  utils::Json game = JsonAt("/status")["game"];
  // Rows are listed from the top and indexed by y, characters by x. On a 9x9 board y = 4 is row 9
  // - 4 = 5 and x = 4 is column E, hence E5.
  EXPECT_EQ(game["position"][4], "....B....");
  EXPECT_EQ(game["last_move"]["vertex"], "E5");

  // Here x = 2 and y = 6 give column C and row 9 - 6 = 3. Publishing again replaces the earlier
  // position.
  moves.push_back({2, 6, sgf::Colour::kWhite});
  status_board_.PublishGame(GamePlaying(moves));
  game = JsonAt("/status")["game"];
  EXPECT_EQ(game["position"][6], "..W......");
  EXPECT_EQ(game["last_move"]["vertex"], "C3");
  EXPECT_EQ(game["to_move"], "B");
}

TEST_F(StatusRoutesTest, StatusCarriesTheRecentLog) {
  status_board_.AppendLog("connected to the real-time server\n");
  // The line was appended with a newline and is listed without it.
  EXPECT_EQ(JsonAt("/status")["log"],
            utils::Json::parse(R"(["connected to the real-time server"])"));
}

TEST_F(StatusRoutesTest, MetricsAreInThePrometheusTextFormat) {
  status_board_.CountFinishedGame(true, archive::Ending::kCount);
  status_board_.RecordThinking(0.4s);
  auto reply = Client().Get("/metrics");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  // The board holds no login change, so the reading's time does not enter the text.
  EXPECT_EQ(reply->body,
            status::MetricsText(status_board_.Read(), std::chrono::system_clock::now()));
  // The newlines on both sides pin the whole line, so a value such as 10 would not match.
  EXPECT_THAT(reply->body, HasSubstr("\norvex_games_ended_total{how=\"count\"} 1\n"));
  // The 0.4 s recorded above falls within the bucket whose upper bound is 0.5 s.
  EXPECT_THAT(reply->body, HasSubstr("\norvex_engine_thinking_seconds_bucket{le=\"0.5\"} 1\n"));
}

TEST_F(StatusRoutesTest, GamesListsTheIndexNewestFirst) {
  // With no game saved the list is an empty array with status 200, not null and not an error.
  EXPECT_EQ(JsonAt("/games"), utils::Json::array());
  // Saved in order of their start, so the expected listing is the reverse of the order of saving.
  ASSERT_TRUE(games_.Save(GameInRoom("501", 20h)).ok());
  ASSERT_TRUE(games_.Save(GameInRoom("502", 21h)).ok());
  const utils::Json list = JsonAt("/games");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["file"], "20261215-210000-room-502.sgf");
  EXPECT_EQ(list[1]["file"], "20261215-200000-room-501.sgf");
  // The bot plays Black in these games, so the opponent is the name given for White.
  EXPECT_EQ(list[0]["opponent"], "kim");
  EXPECT_EQ(list[0]["result"], "B+R");
  EXPECT_EQ(list[0]["ended"], "resign");
}

TEST_F(StatusRoutesTest, ASavedRecordDownloads) {
  const archive::FinishedGame game = GameInRoom("501", 20h);
  ASSERT_TRUE(games_.Save(game).ok());
  auto reply = Client().Get("/games/20261215-200000-room-501.sgf");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/x-go-sgf; charset=utf-8");
  EXPECT_EQ(reply->get_header_value("Content-Disposition"),
            "attachment; filename=\"20261215-200000-room-501.sgf\"");
  // Rendering the same game again must give the same bytes, so the record is served unaltered.
  EXPECT_EQ(reply->body, archive::GameRecordSgf(game));
}

TEST_F(StatusRoutesTest, NamesOutsideTheIndexAreRefused) {
  // One record is listed. The two files written next do exist, one outside the games directory and
  // one inside it but absent from the index, and their text gives them away if either is served.
  ASSERT_TRUE(games_.Save(GameInRoom("501", 20h)).ok());
  WriteText(dir_ / "config.json", "secret-config");
  WriteText(dir_ / "games" / "unlisted.sgf", "secret-record");
  // Shows that a listed name works through RawGet, so the refusals below come from the names and
  // not from a malformed request.
  ASSERT_THAT(RawGet("/games/20261215-200000-room-501.sgf"), StartsWith("HTTP/1.1 200 "));
  // The names climb out of the directory in plain and percent-encoded form, use a backslash or an
  // absolute path, ask for the index itself, or alter the listed name with a slash, a dot segment
  // or a NUL. A name has to equal a listed one exactly.
  for (const char* target :
       {"/games/../config.json", "/games/..%2Fconfig.json", "/games/%2e%2e%2fconfig.json",
        "/games/%2E%2E/config.json", "/games/..%5Cconfig.json", "/games//etc/passwd",
        "/games/%2Fetc%2Fpasswd", "/games/unlisted.sgf", "/games/index.jsonl",
        "/games/20261215-200000-room-501.sgf/", "/games/./20261215-200000-room-501.sgf",
        "/games/20261215-200000-room-501.sgf%00", "/games/.."}) {
    SCOPED_TRACE(target);
    const std::string reply = RawGet(target);
    // Either status is a refusal: a malformed target may be turned down before it reaches the
    // lookup of records.
    EXPECT_THAT(reply, AnyOf(StartsWith("HTTP/1.1 404 "), StartsWith("HTTP/1.1 400 ")));
    EXPECT_THAT(reply, Not(HasSubstr("secret")));
    EXPECT_THAT(reply, Not(HasSubstr("root:")));
  }
}

TEST_F(StatusRoutesTest, AReviewGivesTheSavedGameStepByStepWithItsIndexLine) {
  const archive::FinishedGame game = GameInRoom("501", 20h);
  ASSERT_TRUE(games_.Save(game).ok());
  const utils::Json review = JsonAt("/review/20261215-200000-room-501.sgf");
  EXPECT_EQ(review["code"], "success");
  EXPECT_EQ(review["moves"].size(), 3u);
  // One position before the first move and one after each of the three moves, the pass included.
  EXPECT_EQ(review["positions"].size(), 4u);
  EXPECT_EQ(review["game"]["ended"], "resign");
  EXPECT_EQ(review["game"]["colour"], "B");
  // Thirteen characters cover the protocol, the status code and the space after it.
  EXPECT_EQ(RawGet("/review/unlisted.sgf").substr(0, 13), "HTTP/1.1 404 ");
  EXPECT_EQ(RawGet("/review/..%2Fconfig.json").substr(0, 13), "HTTP/1.1 404 ");
}

// The page shows the message and stays as it was; the record still downloads whole.
TEST_F(StatusRoutesTest, ARecordTooLargeOrUnreadableGetsAMessageInsteadOfAReview) {
  ASSERT_TRUE(games_.Save(GameInRoom("501", 20h)).ok());
  ASSERT_TRUE(games_.Save(GameInRoom("502", 21h)).ok());
  // The text around the filler adds 12 bytes, so the record is just over the limit.
  const std::string huge = "(;SZ[19]C[" + std::string(kMaxReviewBytes, 'x') + "])";
  // The files are overwritten after saving, so the index still lists both names and the review
  // gets as far as their contents.
  WriteText(dir_ / "games" / "20261215-200000-room-501.sgf", huge);
  WriteText(dir_ / "games" / "20261215-210000-room-502.sgf", "not a record at all");
  const std::pair<const char*, const char*> cases[] = {
      {"/review/20261215-200000-room-501.sgf", "more than the 1024 KiB a review reads"},
      {"/review/20261215-210000-room-502.sgf", "the file is not an SGF game record"},
  };
  // These errors arrive with status 200, which JsonAt insists on; the code field is what marks
  // them as errors.
  for (const auto& [target, message] : cases) {
    const utils::Json reply = JsonAt(target);
    EXPECT_EQ(reply["code"], "error") << target;
    EXPECT_THAT(reply["message"].get<std::string>(), HasSubstr(message)) << target;
  }
  auto download = Client().Get("/games/20261215-200000-room-501.sgf");
  ASSERT_TRUE(download);
  // The size limit applies to the review alone.
  EXPECT_EQ(download->body, huge);
}

TEST_F(StatusRoutesTest, AnalysesGiveEveryViewOfTheGameInProgress) {
  EXPECT_EQ(JsonAt("/analyses"), utils::Json::parse(R"({"room":null,"analyses":[]})"));
  // Black's moves are the first and the third: (4, 4) is E5 and (6, 6) is G3, matching the two
  // analyses published next under the same room.
  status_board_.PublishGame(GamePlaying(
      {{4, 4, sgf::Colour::kBlack}, {2, 2, sgf::Colour::kWhite}, {6, 6, sgf::Colour::kBlack}}));
  status_board_.PublishAnalysis("77", {.move_number = 1,
                                       .move = "E5",
                                       .win_rate = 0.5,
                                       .score_lead = {},
                                       .visits = 1,
                                       .pv = {"E5"}});
  status_board_.PublishAnalysis(
      "77",
      {.move_number = 3, .move = "G3", .win_rate = 0.625, .score_lead = {}, .visits = 1, .pv = {}});
  const utils::Json shown = JsonAt("/analyses");
  EXPECT_EQ(shown["room"], "77");
  // The later analysis does not replace the earlier one; both are kept, in move order.
  ASSERT_EQ(shown["analyses"].size(), 2u);
  EXPECT_EQ(shown["analyses"][0]["pv"], utils::Json::parse(R"(["E5"])"));
  EXPECT_EQ(shown["analyses"][1]["move_number"], 3);
}

TEST_F(StatusRoutesTest, AnUnreadableIndexIsReportedNotServed) {
  // A directory in the place of the index exists but cannot be read as a file. Removing read
  // permission would not stop a test run as root.
  std::filesystem::create_directories(dir_ / "games" / "index.jsonl");
  auto reply = Client().Get("/games");
  ASSERT_TRUE(reply);
  // A failure has to differ from having no games, which is a 200 with an empty list.
  EXPECT_EQ(reply->status, 500);
  EXPECT_THAT(reply->body, HasSubstr(R"("code":"error")"));
}

}  // namespace
}  // namespace orvex::controller::testing
