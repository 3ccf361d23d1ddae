/*
 * Checks how analysis output of two engine dialects becomes Analysis values, and how such a value
 * is written as a comment and read back. ParseInfoLine is tested on single info lines,
 * ReadAnalyzedAnswer on whole answers that hold reports followed by a play line. The two dialects
 * share the expected type, so both win rate scales must end up as a fraction from 0 to 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtp/analysis.h"

namespace orvex::gtp {
namespace {

using Dialect = AnalysisDialect;

// The candidates are compared as a whole list, so their order and their number count as well as
// their fields: move, visits, win rate, score lead and variation.
struct InfoCase {
  std::string name;
  Dialect dialect;
  std::string line;
  std::vector<Analysis> candidates;
};

TEST(ParseInfoLine, ReadsEveryWellFormedCandidateOfBothDialects) {
  // KataGo gives the win rate as a fraction and Leela Zero in ten-thousandths, so 4197 is 0.4197
  // for the one and out of range for the other. The score comes from scoreLead (-2.5), not from
  // scoreMean (-2.1), and the variation stops at pvVisits. A faulty candidate is dropped alone:
  // with C3 lacking its visits, D4 before it still stands.
  const std::vector<InfoCase> cases = {
      {"KataGo, two candidates with keys it does not need",
       Dialect::kKataGo,
       "info move D4 visits 120 edgeVisits 120 utility -0.1 winrate 0.4375 scoreMean -2.1 "
       "scoreStdev 20.5 scoreLead -2.5 scoreSelfplay -3 prior 0.2 lcb 0.41 utilityLcb -0.2 order 0 "
       "pv D4 Q16 C3 pvVisits 120 60 20 info move Q16 visits 7 winrate 0.401 scoreLead -4 order 1 "
       "pv Q16 pass",
       {{"D4", 120, 0.4375, -2.5, {"D4", "Q16", "C3"}}, {"Q16", 7, 0.401, -4.0, {"Q16", "pass"}}}},
      {"Leela Zero, win rate in hundredths of a percent, no score lead",
       Dialect::kLeelaZero,
       "info move D16 visits 6 winrate 4197 prior 1760 lcb 3838 order 0 pv D16 Q16 D4 Q4 "
       "info move D4 visits 4 winrate 10000 prior 1730 lcb 2346 order 1 pv D4",
       {{"D16", 6, 0.4197, std::nullopt, {"D16", "Q16", "D4", "Q4"}},
        {"D4", 4, 1.0, std::nullopt, {"D4"}}}},
      {"a pass candidate and a missing variation",
       Dialect::kKataGo,
       "info move pass visits 1 winrate 0 order 0",
       {{"pass", 1, 0.0, std::nullopt, {}}}},
      {"no visits: left out",
       Dialect::kKataGo,
       "info move D4 winrate 0.5 pv D4 info move C3 visits 2 winrate 0.5 pv C3",
       {{"C3", 2, 0.5, std::nullopt, {"C3"}}}},
      {"no win rate: left out", Dialect::kKataGo, "info move D4 visits 9 pv D4", {}},
      {"an unreadable number: left out",
       Dialect::kKataGo,
       "info move D4 visits many winrate 0.5 pv D4",
       {}},
      {"a KataGo win rate above 1: left out",
       Dialect::kKataGo,
       "info move D4 visits 3 winrate 4197 pv D4",
       {}},
      {"a negative win rate: left out",
       Dialect::kLeelaZero,
       "info move D4 visits 3 winrate -1 pv D4",
       {}},
      {"an unreadable score lead: left out",
       Dialect::kKataGo,
       "info move D4 visits 3 winrate 0.5 scoreLead x pv D4",
       {}},
      {"a move that is no vertex: left out",
       Dialect::kKataGo,
       "info move 44 visits 3 winrate 0.5 pv D4",
       {}},
      {"a key without its value at the end",
       Dialect::kKataGo,
       "info move D4 visits 3 winrate 0.5 pv D4 info move C3 visits",
       {{"D4", 3, 0.5, {}, {"D4"}}}},
      {"no info at all", Dialect::kKataGo, "move D4 visits 3 winrate 0.5", {}},
      {"empty", Dialect::kLeelaZero, "", {}},
  };
  // A failed comparison does not stop the loop, so one run shows all the cases that break.
  for (const InfoCase& c : cases) {
    EXPECT_EQ(ParseInfoLine(c.line, c.dialect), c.candidates) << c.name;
  }
}

// The move and the analysis are separate because the analysis may describe another move than the
// one played, or be absent.
struct AnswerCase {
  std::string name;
  Dialect dialect;
  std::string gathered;
  std::string move;
  std::optional<Analysis> analysis;
};

TEST(ReadAnalyzedAnswer, TakesThePlayedMoveAndItsViewFromTheLastReport) {
  // An early report whose numbers differ clearly from the later ones. If the first case were
  // answered from it, the win rate would be 0.9 instead of the 0.55 that the last report gives for
  // D4.
  const std::string early = "info move C3 visits 2 winrate 0.9 scoreLead 9 order 0 pv C3\n";
  // The lookup goes from the played move's own candidate to the listed one: E5 is not in the
  // report, so C3's view is returned with it. Resigning works the same way. A last report without
  // a usable candidate does not hide the one before it.
  const std::vector<AnswerCase> cases = {
      {"the played move's own candidate", Dialect::kKataGo,
       "=\n" + early +
           "info move C3 visits 50 winrate 0.6 scoreLead 3 order 0 pv C3 D4 "
           "info move D4 visits 30 winrate 0.55 scoreLead 1.5 order 1 pv D4 C3\nplay D4\n",
       "D4", Analysis{"D4", 30, 0.55, 1.5, {"D4", "C3"}}},
      {"a played move not listed: the best candidate", Dialect::kKataGo,
       "= \n" + early + "play E5\n", "E5", Analysis{"C3", 2, 0.9, 9.0, {"C3"}}},
      {"Leela Zero, with carriage returns", Dialect::kLeelaZero,
       "=\r\ninfo move Q4 visits 10 winrate 2500 prior 10 lcb 2000 order 0 pv Q4 D4\r\n"
       "play Q4\r\n",
       "Q4", Analysis{"Q4", 10, 0.25, std::nullopt, {"Q4", "D4"}}},
      {"no report: the move alone", Dialect::kKataGo, "=\nplay pass\n", "pass", std::nullopt},
      {"resign", Dialect::kKataGo, "=\n" + early + "play resign\n", "resign",
       Analysis{"C3", 2, 0.9, 9.0, {"C3"}}},
      {"a malformed report is skipped, the earlier one stands", Dialect::kKataGo,
       "=\n" + early + "info move visits winrate\nplay C3\n", "C3",
       Analysis{"C3", 2, 0.9, 9.0, {"C3"}}},
  };
  for (const AnswerCase& c : cases) {
    auto read = ReadAnalyzedAnswer(c.gathered, c.dialect);
    // The value is read through the arrow below, so a failed result has to end the test here.
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().text;
    EXPECT_EQ(read->move, c.move) << c.name;
    EXPECT_EQ(read->analysis, c.analysis) << c.name;
  }
}

TEST(ReadAnalyzedAnswer, FailsWithoutAPlayLineOrOnAFailure) {
  // The play line needs the word, a space and a move; "play" alone and "playD4" are both refused.
  // The status mark must come first, even when a good play line follows. An unrecognized answer is
  // quoted with its line breaks, while the words of a refusal are trimmed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=\ninfo move D4 visits 3 winrate 0.5 pv D4\n",
       "ERROR: Unrecognized answer: =\ninfo move D4 visits 3 winrate 0.5 pv D4\n"},
      {"=\nplay\n", "ERROR: Unrecognized answer: =\nplay\n"},
      {"=\nplayD4\n", "ERROR: Unrecognized answer: =\nplayD4\n"},
      {"? unknown command\n", "ERROR: GTP Command failed:unknown command"},
      {"info move D4\nplay D4\n", "ERROR: Unrecognized answer: info move D4\nplay D4\n"},
      {"", "len =0"},
  };
  for (const auto& [gathered, error] : cases) {
    auto read = ReadAnalyzedAnswer(gathered, Dialect::kKataGo);
    ASSERT_FALSE(read.ok()) << gathered;
    EXPECT_EQ(read.error().text, error);
  }
}

TEST(KeepSuccessfulAnswer, KeepsASuccessWholeAndClassifiesTheRest) {
  // The success keeps its status mark and line breaks, unlike a refusal, which is reduced to its
  // words behind a fixed prefix.
  EXPECT_EQ(*KeepSuccessfulAnswer("=\ninfo x\nplay D4\n"), "=\ninfo x\nplay D4\n");
  EXPECT_EQ(KeepSuccessfulAnswer("? no\n").error().text, "ERROR: GTP Command failed:no");
  EXPECT_EQ(KeepSuccessfulAnswer("").error().text, "len =0");
}

TEST(AnalysisText, SaysWinRateScoreVisitsAndLine) {
  // One decimal is kept, so 0.4521 becomes 45.2% and -3.46 becomes -3.5.
  EXPECT_EQ(AnalysisText({"D4", 1200, 0.4521, -3.46, {"D4", "Q16", "C3"}}),
            "win rate 45.2%, score lead -3.5, 1200 visits, line D4 Q16 C3");
  // A missing score lead and an empty variation leave out their parts. The move itself is not
  // written, so it shows only as the start of the line.
  EXPECT_EQ(AnalysisText({"pass", 3, 1, std::nullopt, {}}), "win rate 100.0%, 3 visits");
  // A lead above zero carries a plus sign.
  EXPECT_EQ(AnalysisText({"D4", 3, 0.5, 2, {"D4"}}),
            "win rate 50.0%, score lead +2.0, 3 visits, line D4");
}

// The comment of a saved move is read back as written; any other comment is not the engine's.
TEST(ReadAnalysisText, ReadsBackWhatAnalysisTextWrote) {
  // The numbers fit one decimal (0.375 is 37.5%), so nothing is lost in rounding and the values
  // can be compared exactly. A value such as 0.4521 would come back as 0.452.
  const Analysis written[] = {
      {"D4", 1200, 0.375, -3.5, {"D4", "Q16", "C3"}},
      {"", 3, 1, std::nullopt, {}},
      {"pass", 7, 0, 2, {"pass", "D4"}},
  };
  for (const Analysis& analysis : written) {
    const std::string text = AnalysisText(analysis);
    EXPECT_EQ(ReadAnalysisText(text), analysis) << text;
  }
  // Near misses: a part left out, a number out of range or not finite, an unknown part at the end,
  // and a line holding a word that is no vertex. One bad part rejects the whole text.
  for (const char* other :
       {"", "good game", "win rate 45.2%", "3 visits", "win rate 45.2%, lots visits",
        "win rate 145.0%, 3 visits", "win rate inf%, 3 visits", "win rate 45.2%, 3 visits, mood ok",
        "win rate 45.2%, score lead nan, 3 visits", "win rate 45.2%, 3 visits, line D4 why"}) {
    EXPECT_EQ(ReadAnalysisText(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace orvex::gtp
