/*
 * Checks how finished games are saved as SGF records, indexed, listed and read back, on real files
 * below a TempDir. Nearly all games come from SampleGame with a few fields changed, so the file
 * names, SGF text and index lines expected here follow from its values. The fixture's archive
 * works in the "games" folder under that directory; FullDiskTest puts a plain file at the same
 * path to make saves fail. Two tests capture the process-wide log channel and hand it back before
 * they compare what was logged.
 */
#include "archive/game_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "archive/game_record.h"
#include "go/sgf_reader.h"
#include "support/temp_dir.h"
#include "utils/log.h"

namespace orvex::archive {
namespace {

using namespace std::chrono_literals;
using orvex::testing::ReadFile;
using orvex::testing::TempDir;
using orvex::testing::WriteFile;

// A short handicap game on 9x9 that our engine lost as white by resignation, with passes.
FinishedGame SampleGame() {
  FinishedGame game;
  game.room = "8812";
  // Shows up as the 20261215-203100 prefix of the record's file name and as the date in its index
  // line.
  game.started = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 20h + 31min;
  game.ended = game.started + 754s;
  game.board_size = 9;
  game.komi = 0.5;
  // Column first, counted from 0: {2, 6} is written as cg in the record.
  game.handicap_stones = {{2, 6, sgf::Colour::kBlack}, {6, 2, sgf::Colour::kBlack}};
  // SGF has to escape both the bracket and the backslash, JSON only the backslash, so this one
  // name tests both writers.
  game.black_name = "kim]\\";
  game.white_name = "orvex-bot";
  // As the bot is white, the index line gives black's name as the opponent.
  game.own_colour = sgf::Colour::kWhite;
  game.result = "B+R";
  game.ending = Ending::kResignation;
  // White moves first because black has the handicap stones. {-1, -1} is a pass, which the record
  // writes as tt.
  game.moves = {{4, 4, sgf::Colour::kWhite},
                {2, 2, sgf::Colour::kBlack},
                {-1, -1, sgf::Colour::kWhite},
                {6, 6, sgf::Colour::kBlack},
                {-1, -1, sgf::Colour::kWhite}};
  return game;
}

// The moves of the main line of a record read back from SGF.
std::vector<sgf::Stone> MainLine(const sgf::Kifu& kifu) {
  std::vector<sgf::Stone> moves;
  // Starts below the root, so the handicap stones set up there are not counted as moves, and
  // follows only the first child of each node.
  for (const sgf::Node* node = kifu.Root()->GetChild(0); node != nullptr;
       node = node->GetChild(0)) {
    moves.push_back(*node);
  }
  return moves;
}

class GameArchiveTest : public ::testing::Test {
 protected:
  std::filesystem::path Games() const { return dir_.path() / "games"; }

  // Must be declared before archive_, whose initialiser reads its path: members are initialised in
  // the order of declaration.
  TempDir dir_;
  GameArchive archive_{dir_.path() / "games"};
};

TEST_F(GameArchiveTest, SavedRecordReadsBackAsTheGame) {
  const FinishedGame game = SampleGame();
  utils::Result<SaveOutcome> saved = archive_.Save(game);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(*saved, SaveOutcome::kSaved);

  const std::string text = ReadFile(Games() / "20261215-203100-room-8812.sgf");
  // The record is checked twice: parsed, to show that a reader gets the same game back, and then
  // byte for byte, which also fixes the order and escaping of the properties.
  sgf::Kifu kifu = sgf::ParseSgf(text);
  EXPECT_EQ(kifu.Size(), 9);
  EXPECT_FLOAT_EQ(kifu.Komi(), 0.5f);
  EXPECT_EQ(kifu.Handicap(), 2);
  EXPECT_EQ(kifu.Root()->Steup, game.handicap_stones);
  EXPECT_EQ(MainLine(kifu), game.moves);
  EXPECT_EQ(text,
            "(;SZ[9]KM[0.5]HA[2]AB[cg][gc]CA[UTF-8]DT[2026-12-15]FF[4]GM[1]PB[kim\\]\\\\]"
            "PW[orvex-bot]RE[B+R];W[ee];B[cc];W[tt];B[gg];W[tt])");
}

TEST_F(GameArchiveTest, IndexLineDescribesTheGame) {
  ASSERT_TRUE(archive_.Save(SampleGame()).ok());
  // The five moves include both passes, and 754 seconds is the time from start to end. The
  // comparison covers the order of the fields and the final line feed.
  EXPECT_EQ(ReadFile(Games() / "index.jsonl"),
            R"({"room":"8812","date":"2026-12-15T20:31:00Z","black":"kim]\\","white":"orvex-bot",)"
            R"("colour":"W","opponent":"kim]\\","result":"B+R","moves":5,"seconds":754,)"
            R"("ended":"resign","file":"20261215-203100-room-8812.sgf","board_size":9})"
            "\n");
}

TEST_F(GameArchiveTest, IndexLineNamesTheEngineThatPlayed) {
  FinishedGame game = SampleGame();
  game.engine = "/usr/games/gnugo --mode gtp --level 3";
  const IndexEntry entry = EntryFor(game, "game.sgf");
  const std::string line = IndexLine(entry);
  // Comparing the end of the line shows that the engine comes last, right after the board size.
  EXPECT_TRUE(line.ends_with(
      R"("file":"game.sgf","board_size":9,"engine":"/usr/games/gnugo --mode gtp --level 3"})"
      "\n"))
      << line;
  // ParseIndex has to undo IndexLine completely, as the whole entry is compared.
  EXPECT_EQ(ParseIndex(line), std::vector<IndexEntry>{entry});
}

TEST_F(GameArchiveTest, IndexLineNamesWhatGaveTheGameUpForTheBot) {
  struct GivenUpCase {
    GivenUpBy by;
    const char* tail;
  };
  // For kEngine no given_up_by field is written, and a line without it must still read back as an
  // equal entry.
  const GivenUpCase cases[] = {
      {GivenUpBy::kEngine, R"("board_size":9})"},
      {GivenUpBy::kWatchdog, R"("board_size":9,"given_up_by":"watchdog"})"},
      {GivenUpBy::kResignPolicy, R"("board_size":9,"given_up_by":"policy"})"},
  };
  for (const GivenUpCase& row : cases) {
    FinishedGame game = SampleGame();
    game.given_up_by = row.by;
    const IndexEntry entry = EntryFor(game, "game.sgf");
    const std::string line = IndexLine(entry);
    EXPECT_TRUE(line.ends_with(std::string(row.tail) + "\n")) << line;
    EXPECT_EQ(ParseIndex(line), std::vector<IndexEntry>{entry});
  }
}

TEST(AnalysisSummaryTest, SummarisesTheBotsAnalysedMovesInOrder) {
  struct SummaryCase {
    const char* name;
    std::vector<AnalysedMove> moves;
    std::optional<AnalysisSummary> summary;
  };
  // The expected summary holds the number of moves, the first, last and lowest win rate, and the
  // last score lead. Rates 0.6, 0.2, 0.35 thus give 0.6, 0.35, 0.2. The score lead is that of the
  // last move alone: when that move has none, the summary has none, even if an earlier move had
  // 1.0.
  const SummaryCase cases[] = {
      {"no analysed move", {}, std::nullopt},
      {"one move", {{0.55, 2.5}}, AnalysisSummary{1, 0.55, 0.55, 0.55, 2.5}},
      {"the lowest in the middle",
       {{0.6, 3.0}, {0.2, -4.0}, {0.35, -1.5}},
       AnalysisSummary{3, 0.6, 0.35, 0.2, -1.5}},
      {"no score lead on the last move",
       {{0.4, 1.0}, {0.7, std::nullopt}},
       AnalysisSummary{2, 0.4, 0.7, 0.4, std::nullopt}},
      {"an engine without score leads",
       {{0.5, std::nullopt}, {0.45, std::nullopt}},
       AnalysisSummary{2, 0.5, 0.45, 0.45, std::nullopt}},
  };
  for (const SummaryCase& row : cases) EXPECT_EQ(Summarise(row.moves), row.summary) << row.name;
}

TEST_F(GameArchiveTest, IndexLineOfAnAnalysedGameEndsWithItsSummary) {
  struct LineCase {
    const char* name;
    AnalysisSummary summary;
    const char* tail;
  };
  // A missing score lead leaves its field out instead of writing null. The two closing braces end
  // the summary and the line.
  const LineCase cases[] = {
      {"with a score lead",
       {4, 0.625, 0.25, 0.125, -6.5},
       R"("analysis":{"moves":4,"first_win_rate":0.625,"last_win_rate":0.25,)"
       R"("lowest_win_rate":0.125,"last_score_lead":-6.5}})"},
      {"without one",
       {1, 0.5, 0.5, 0.5, std::nullopt},
       R"("analysis":{"moves":1,"first_win_rate":0.5,"last_win_rate":0.5,)"
       R"("lowest_win_rate":0.5}})"},
  };
  for (const LineCase& row : cases) {
    FinishedGame game = SampleGame();
    game.room = row.name;
    game.analysis = row.summary;
    const IndexEntry entry = EntryFor(game, "game.sgf");
    const std::string line = IndexLine(entry);
    // The expected end begins with the file name and board size, so a field written between them
    // and the summary would fail the test.
    EXPECT_TRUE(
        line.ends_with(R"("file":"game.sgf","board_size":9,)" + std::string(row.tail) + "\n"))
        << row.name << ": " << line;
    EXPECT_EQ(ParseIndex(line), std::vector<IndexEntry>{entry}) << row.name;
  }
}

TEST_F(GameArchiveTest, AnalysedGameListsBackWithItsSummaryBesideOneWithout) {
  FinishedGame plain = SampleGame();
  FinishedGame analysed = SampleGame();
  analysed.room = "9001";
  analysed.analysis = AnalysisSummary{3, 0.6, 0.35, 0.2, -1.5};
  ASSERT_TRUE(archive_.Save(plain).ok());
  // Both games have the same start and end times; the one saved later is expected first in the
  // list.
  ASSERT_TRUE(archive_.Save(analysed).ok());
  utils::Result<std::vector<IndexEntry>> entries = archive_.List();
  ASSERT_TRUE(entries.ok()) << entries.error().text;
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].analysis, analysed.analysis);
  EXPECT_EQ((*entries)[1].analysis, std::nullopt);
}

TEST(IndexReadTest, ASummaryThatDoesNotReadLeavesTheRestOfTheLine) {
  // Has no closing brace; each tail below brings its own.
  const std::string head =
      R"({"room":"1","date":"d","black":"b","white":"w","colour":"B","opponent":"w",)"
      R"("result":"B+R","moves":3,"seconds":9,"ended":"resign","file":"f.sgf")";
  // In turn: a summary that is not an object, one without its move count, and one with text in
  // place of a win rate. Each costs only the summary, never the entry.
  const char* broken[] = {
      R"(,"analysis":7})",
      R"(,"analysis":{"first_win_rate":0.5,"last_win_rate":0.5,"lowest_win_rate":0.5}})",
      R"(,"analysis":{"moves":2,"first_win_rate":"high","last_win_rate":0.5,)"
      R"("lowest_win_rate":0.5}})",
  };
  for (const char* tail : broken) {
    const std::vector<IndexEntry> entries = ParseIndex(head + tail + "\n");
    ASSERT_EQ(entries.size(), 1u) << tail;
    EXPECT_EQ(entries[0].file, "f.sgf") << tail;
    EXPECT_EQ(entries[0].analysis, std::nullopt) << tail;
    // Written before the index kept them.
    EXPECT_EQ(entries[0].board_size, std::nullopt) << tail;
    EXPECT_EQ(entries[0].engine, std::nullopt) << tail;
  }
}

TEST_F(GameArchiveTest, ListGivesTheNewestGameFirst) {
  FinishedGame first = SampleGame();
  FinishedGame second = SampleGame();
  second.room = "9001";
  // Moves the start to 21:31, which also changes the file name expected below.
  second.started += 1h;
  second.ending = Ending::kTime;
  ASSERT_TRUE(archive_.Save(first).ok());
  ASSERT_TRUE(archive_.Save(second).ok());
  utils::Result<std::vector<IndexEntry>> entries = archive_.List();
  ASSERT_TRUE(entries.ok()) << entries.error().text;
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0], EntryFor(second, "20261215-213100-room-9001.sgf"));
  EXPECT_EQ((*entries)[1], EntryFor(first, "20261215-203100-room-8812.sgf"));
  EXPECT_EQ((*entries)[0].ended, "time");
}

TEST_F(GameArchiveTest, AGameIsSavedOnce) {
  const FinishedGame game = SampleGame();
  ASSERT_TRUE(archive_.Save(game).ok());
  const std::string record = ReadFile(Games() / RecordFileName(game));
  // The start and the room are unchanged, so the file name is too. The shorter list of moves would
  // show in the file if the second save wrote over the first.
  FinishedGame resumed = game;  // the same game, ended again after a restart
  resumed.moves.pop_back();
  utils::Result<SaveOutcome> again = archive_.Save(resumed);
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_EQ(*again, SaveOutcome::kAlreadySaved);
  EXPECT_EQ(ReadFile(Games() / RecordFileName(game)), record);
  EXPECT_EQ(archive_.List()->size(), 1u);
}

TEST_F(GameArchiveTest, ConcurrentSavesOfOneGameWriteItOnce) {
  const FinishedGame game = SampleGame();
  // Filled with an error first, so a thread that did not store its outcome would fail the check
  // below.
  std::vector<utils::Result<SaveOutcome>> outcomes(4, utils::Error{"not run"});
  {
    // The inner block makes the jthreads join as they are destroyed, so every outcome is in place
    // before it is read. Each thread writes only its own element, and the vector does not grow
    // meanwhile.
    std::vector<std::jthread> savers;
    for (auto& outcome : outcomes) {
      savers.emplace_back([&] { outcome = archive_.Save(game); });
    }
  }
  int saved = 0;
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome.ok()) << outcome.error().text;
    // Adds 1 for kSaved and 0 otherwise; exactly one of the four threads may win.
    saved += *outcome == SaveOutcome::kSaved;
  }
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(archive_.List()->size(), 1u);
  EXPECT_EQ(std::filesystem::directory_iterator(Games())->path().extension(), ".sgf");
}

TEST_F(GameArchiveTest, RecordWithoutIndexLineGetsItOnTheNextSave) {
  const FinishedGame game = SampleGame();
  std::filesystem::create_directories(Games());
  // Sets up by hand what a stop after the record but before its index line would leave behind.
  WriteFile(Games() / RecordFileName(game), GameRecordSgf(game));
  utils::Result<SaveOutcome> saved = archive_.Save(game);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  // The outcome speaks of the record, which was there already, even though this save adds the
  // missing line. The save after it must not add a second one.
  EXPECT_EQ(*saved, SaveOutcome::kAlreadySaved);
  ASSERT_EQ(archive_.List()->size(), 1u);
  ASSERT_TRUE(archive_.Save(game).ok());
  EXPECT_EQ(archive_.List()->size(), 1u);
}

TEST_F(GameArchiveTest, TornLastLineIsSkippedAndTheNextLineStaysWhole) {
  const FinishedGame game = SampleGame();
  ASSERT_TRUE(archive_.Save(game).ok());
  const std::string whole = ReadFile(Games() / "index.jsonl");
  // Appends half a line with no line feed. If the next save simply wrote on from there, its line
  // would run into the torn one and both would be unreadable.
  WriteFile(Games() / "index.jsonl", whole + whole.substr(0, whole.size() / 2));
  ASSERT_EQ(archive_.List()->size(), 1u);

  FinishedGame next = SampleGame();
  next.room = "9002";
  ASSERT_TRUE(archive_.Save(next).ok());
  utils::Result<std::vector<IndexEntry>> entries = archive_.List();
  // The first game and the new one; the torn half between them still counts for nothing.
  ASSERT_EQ(entries->size(), 2u) << ReadFile(Games() / "index.jsonl");
  EXPECT_EQ((*entries)[0].room, "9002");
}

TEST_F(GameArchiveTest, UnwritableFolderIsAnErrorValue) {
  WriteFile(dir_.path() / "plain-file", "not a folder");
  // The parent of this folder is a regular file, so the folder cannot be created, whatever rights
  // the user has.
  GameArchive under_a_file(dir_.path() / "plain-file" / "games");
  utils::Result<SaveOutcome> saved = under_a_file.Save(SampleGame());
  ASSERT_FALSE(saved.ok());
  // The message has to name the folder and stay on one line.
  EXPECT_NE(saved.error().text.find("plain-file/games"), std::string::npos) << saved.error().text;
  EXPECT_EQ(saved.error().text.find('\n'), std::string::npos);
}

TEST_F(GameArchiveTest, ReadOnlyFolderIsAnErrorValue) {
  std::filesystem::create_directories(Games());
  ::chmod(Games().c_str(), 0555);
  // Root is not held back by the mode bits, so the save would succeed and there would be nothing
  // to test.
  if (::access(Games().c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into any folder";
  utils::Result<SaveOutcome> saved = archive_.Save(SampleGame());
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().text.find("Permission denied"), std::string::npos) << saved.error().text;
}

// Games of rooms 1, 2, ... that ended one after the other.
std::vector<FinishedGame> GamesInARow(int count) {
  std::vector<FinishedGame> games;
  for (int i = 1; i <= count; ++i) {
    FinishedGame game = SampleGame();
    game.room = std::to_string(i);
    // Room 1 starts at 21:31 and each further room an hour later, which gives every game its own
    // file name.
    game.started += i * 1h;
    games.push_back(game);
  }
  return games;
}

std::vector<std::string> RoomsNewestFirst(const GameArchive& archive) {
  // A failed List makes value() throw, which fails the calling test.
  const std::vector<IndexEntry> entries = archive.List().value();
  std::vector<std::string> rooms;
  for (const IndexEntry& entry : entries) rooms.push_back(entry.room);
  return rooms;
}

// A full disk cannot be made without root; a plain file where the folder should be makes every
// save fail the same way, for any user (root writes into a read-only folder), and is taken away
// as simply as space is freed.
class FullDiskTest : public GameArchiveTest {
 protected:
  // Call it before anything has been saved, while no folder stands at this path.
  void FillDisk() { WriteFile(Games(), "in the way of the folder"); }
  // remove() deletes a plain file but not a folder with files in it, so it cannot take saved games
  // away.
  void FreeSpace() { std::filesystem::remove(Games()); }
};

TEST_F(FullDiskTest, GamesThatCouldNotBeSavedAreWrittenByTheNextSaveThatCan) {
  const std::vector<FinishedGame> games = GamesInARow(3);
  std::string logged;
  // The lambda refers to a local string while the channel lives as long as the process, so the
  // redirection must end before the string does.
  utils::LogChannel().Redirect([&logged](std::string_view entry) { logged += entry; });
  FillDisk();
  for (size_t i = 0; i < 2; ++i) {
    utils::Result<SaveOutcome> saved = archive_.Save(games[i]);
    ASSERT_FALSE(saved.ok());
    // The number waiting includes the game whose save has just failed, and the wording changes
    // between one game and several.
    EXPECT_NE(saved.error().text.find(
                  i == 0 ? "; kept in memory until a save succeeds (1 game waiting)"
                         : "; kept in memory until a save succeeds (2 games waiting)"),
              std::string::npos)
        << saved.error().text;
  }
  EXPECT_EQ(archive_.Kept(), 2u);

  FreeSpace();
  utils::Result<SaveOutcome> saved = archive_.Save(games[2]);
  utils::LogChannel().Redirect({});
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  // The outcome is that of the third game only; the two kept games are reported through the log.
  EXPECT_EQ(*saved, SaveOutcome::kSaved);
  EXPECT_EQ(archive_.Kept(), 0u);
  // The list looks as it would had no save failed.
  EXPECT_EQ(RoomsNewestFirst(archive_), (std::vector<std::string>{"3", "2", "1"}));
  for (const FinishedGame& game : games) {
    EXPECT_EQ(ReadFile(Games() / RecordFileName(game)), GameRecordSgf(game));
  }
  // An exact match, so it also shows that the failed saves logged nothing themselves: their errors
  // went to the caller.
  EXPECT_EQ(logged, "saved 2 finished games kept since an earlier save failed\n");
}

TEST_F(FullDiskTest, BeyondItsBoundTheOldestKeptGameIsLost) {
  const std::vector<FinishedGame> games = GamesInARow(4);
  // The bound is a constructor argument, so this test needs an archive of its own: at most 2 games
  // are kept.
  GameArchive archive(Games(), 2);
  std::string logged;
  utils::LogChannel().Redirect([&logged](std::string_view entry) { logged += entry; });
  FillDisk();
  // The third failure goes over the bound and pushes out room 1, leaving rooms 2 and 3 to be
  // written along with room 4.
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(archive.Save(games[i]).ok());
  EXPECT_EQ(archive.Kept(), 2u);
  FreeSpace();
  EXPECT_TRUE(archive.Save(games[3]).ok());
  utils::LogChannel().Redirect({});
  EXPECT_EQ(RoomsNewestFirst(archive), (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_EQ(logged,
            "the finished game of room 1 is lost: 2 newer games wait to be saved\n"
            "saved 2 finished games kept since an earlier save failed\n");
}

TEST_F(GameArchiveTest, OnlyIndexedRecordsAreRead) {
  const FinishedGame game = SampleGame();
  ASSERT_TRUE(archive_.Save(game).ok());
  WriteFile(dir_.path() / "config.json", "{}");
  // Really exists in the folder, so refusing it shows that the index decides and not the presence
  // of the file.
  WriteFile(Games() / "unlisted.sgf", "(;)");
  utils::Result<std::string> record = archive_.RecordText(RecordFileName(game));
  ASSERT_TRUE(record.ok()) << record.error().text;
  EXPECT_EQ(*record, GameRecordSgf(game));
  // The last name leads to an indexed record but is not spelled as the index has it, so it is
  // refused too; a name must match exactly.
  for (const char* name : {"../config.json", "unlisted.sgf", "index.jsonl", "", ".", "..",
                           "/etc/passwd", "./20261215-203100-room-8812.sgf"}) {
    EXPECT_FALSE(archive_.RecordText(name).ok()) << name;
  }
}

TEST(RecordFileNameTest, RoomCharactersOutsideTheSafeSetBecomeUnderscores) {
  FinishedGame game = SampleGame();
  // Replacement goes byte by byte: "../" gives three underscores, the space one, and "/ü" three,
  // as ü takes two bytes in UTF-8. Letters, digits, '-' and '_' stay.
  game.room = "../a b/ü-_9";
  EXPECT_EQ(RecordFileName(game), "20261215-203100-room-___a_b___-_9.sgf");
}

}  // namespace
}  // namespace orvex::archive
