/*
 * Checks the text table of a game's information, from the raw values to the padded lines.
 * ReadGameInfoText turns an InfoMap into texts and GameInfoTable lays them out, while DisplayWidth
 * and FormatTable are also checked alone. Widths are counted in screen columns, not bytes, so that
 * Chinese names line up.
 */
#include "rtgame/game_table.h"

#include <gtest/gtest.h>

namespace orvex::rtgame {
namespace {

TEST(GameTable, MatchesTheGoldenTextWithChineseNames) {
  platform::InfoMap info;
  // Numbers and numeric texts are mixed on purpose of the check: 580 as text and 600.0 as a number
  // both come out as whole seconds, while the komi keeps its 6.5.
  info.BatchSet({{"hall", "1"},
                 {"room", 57.0},
                 {"komi", 6.5},
                 {"handicap", 0.0},
                 {"boardSize", 19.0},
                 {"blackReadTime", 600.0},
                 {"readSecTime", 30.0},
                 {"readSecLimit", 3.0},
                 {"status", 2.0},
                 {"handsCount", 12.0},
                 {"blackName", "柯洁"},
                 {"whiteName", "AlphaGo"},
                 {"whiteReadTime", "580"},
                 {"blackReadSecLimit", "3"},
                 {"whiteReadSecLimit", 2.0},
                 {"blackIsReadSec", 1.0},
                 {"whiteIsReadSec", 0.0}});
  // One line of the table per line of the golden text.
  // clang-format off
  const std::string golden =
      "=========================================GAME INFO=========================================\n"
      "Hall                                                                                       \t1       \tRoom            \t57            \n"
      "Komi                                                                                       \t6.5     \tHandicap        \t0             \tBoard Size       \t19\n"
      "Basic Time                                                                                 \t600(s)  \tRead Second Time\t30(s)         \tRead Second Limit\t3 \n"
      "Game Status                                                                                \tActive  \tResult          \t              \tHandsCount       \t12\n"
      "-------------------------------------------------------------------------------------------\n"
      "Color                                                                                      \tReadTime\tReadSec Limit   \tIs Read Second\n"
      "Black 柯洁                                                                                 \t600(s)  \t3(times)        \tY             \n"
      "White AlphaGo                                                                              \t580(s)  \t2(times)        \tN             \n"
      "============================================END=========================================== \n";
  // clang-format on
  EXPECT_EQ(GameInfoTable(ReadGameInfoText(info)), golden);
}

TEST(GameTable, StatusWordsAndMissingValues) {
  struct StatusCase {
    utils::Json status;
    const char* word;
  };
  for (const StatusCase& row :
       {StatusCase{0.0, "Ready"}, StatusCase{1.0, "Ready"}, StatusCase{2.0, "Active"},
        StatusCase{3.0, "End"}, StatusCase{nullptr, "Ready"}}) {
    platform::InfoMap info;
    // The null row leaves the key unset, so it checks that a game without a status reads as Ready.
    if (!row.status.is_null()) info.Set("status", row.status);
    const std::string table = GameInfoTable(ReadGameInfoText(info));
    // The tab and the blank tie the word to the start of a padded cell, so the same letters inside
    // a longer text do not match.
    EXPECT_NE(table.find(std::string("\t") + row.word + " "), std::string::npos) << row.word;
  }
  // Missing values leave their units standing, (s) and (times), and a missing byo-yomi flag reads
  // as N.
  platform::InfoMap empty;
  const std::string table = GameInfoTable(ReadGameInfoText(empty));
  // The 5 letters and 86 blanks fill a first column of 91. The other widths come from the
  // headings: 8 for ReadTime, 16 for Read Second Time and 14 for Is Read Second.
  const std::string black_row = "Black" + std::string(86, ' ') + "\t(s)     \t(times)" +
                                std::string(9, ' ') + "\tN" + std::string(13, ' ') + "\n";
  EXPECT_NE(table.find(black_row), std::string::npos);
}

TEST(GameTable, DisplayWidthCountsWideCharactersTwice) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("AlphaGo"), 7u);
  EXPECT_EQ(DisplayWidth("柯洁"), 4u);
  EXPECT_EQ(DisplayWidth("黑，白"), 6u);
  // A byte that is not valid UTF-8 takes one column. The literal is split because b is a hex digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(DisplayWidth("a\xff"
                         "b"),
            3u);
}

TEST(GameTable, CellsArePaddedToTheirColumnAndSeparatedByTabs) {
  // 围棋 is 4 columns wide, so b gets three blanks. The short last row ends after its own cell,
  // padded to 4, with no tab for the cell it lacks.
  EXPECT_EQ(FormatTable({{"a", "围棋"}, {"long", "b"}, {"x"}}),
            "a   \t围棋\n"
            "long\tb   \n"
            "x   \n");
}

}  // namespace
}  // namespace orvex::rtgame
