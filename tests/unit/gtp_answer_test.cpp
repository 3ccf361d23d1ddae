/*
 * Follows the text exchanged with an engine from the command line that starts it to the meaning of
 * its answer. AnswerGatherer collects lines until the answer is complete, ClassifyAnswer turns the
 * gathered text into a result or an error, and RefusalWords takes the engine's own words back out
 * of that error. The tables pin down exact text, including spaces and line endings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtp/answer.h"

namespace orvex::gtp {
namespace {

struct SplitCase {
  std::string path;
  std::string program;
  std::vector<std::string> args;
};

TEST(SplitCommandLine, CutsAtEverySingleSpaceAndTrimsOnlyArguments) {
  // Two spaces in a row give one more argument between them, and three at the end give three.
  // Trimming comes after the cut, so tabs and line breaks vanish from the arguments but stay in
  // the program name. Quotes do not group words.
  const std::vector<SplitCase> cases = {
      {"gnugo", "gnugo", {}},
      {"/usr/games/gnugo --mode gtp", "/usr/games/gnugo", {"--mode", "gtp"}},
      {"engine  arg", "engine", {"", "arg"}},
      {"engine arg ", "engine", {"arg", ""}},
      {"engine   ", "engine", {"", "", ""}},
      {"engine \targ\r\n", "engine", {"arg"}},
      {"engine \t", "engine", {""}},
      {"\tengine\n x", "\tengine\n", {"x"}},
      {"/opt/my engine/leela -g", "/opt/my", {"engine/leela", "-g"}},
      {"engine a\u00A0 \u3000b", "engine", {"a", "b"}},
      {"engine \"quoted arg\"", "engine", {"\"quoted", "arg\""}},
      {"", "", {}},
  };
  for (const SplitCase& c : cases) {
    CommandLine line = SplitCommandLine(c.path);
    EXPECT_EQ(line.program, c.program) << "path: " << c.path;
    EXPECT_EQ(line.args, c.args) << "path: " << c.path;
  }
}

// The gathered text leaves out the blank lines, both the skipped ones and the one that ends the
// answer.
struct AnswerCase {
  std::vector<std::string> lines;  // as read, line endings included
  std::string gathered;
  bool ends_answer;  // the last line ends the answer
};

TEST(AnswerGatherer, SkipsLeadingBlankLinesAndStopsAtTheBlankLineAfterAStatusMark) {
  // A blank line ends the answer once the text holds a mark, wherever it stands: "x=y" is enough,
  // "Leela: 12" is not. A line with only a space is not blank and is kept.
  const std::vector<AnswerCase> cases = {
      {{"= D4\n", "\n"}, "= D4\n", true},
      {{"\n", "\r\n", "= D4\r\n", "\r\n"}, "= D4\r\n", true},
      {{"Leela: 12\n", "\n"}, "Leela: 12\n", false},
      {{"Leela: 12\n", "\n", "= Q16\n", "\n"}, "Leela: 12\n= Q16\n", true},
      {{"= a\n", "b\n", "\n"}, "= a\nb\n", true},
      {{"x=y\n", "\n"}, "x=y\n", true},
      {{"? bad\n", "\r\n"}, "? bad\n", true},
      {{" \n", "\n"}, " \n", false},
  };
  for (const AnswerCase& c : cases) {
    AnswerGatherer gatherer;
    bool ended = false;
    for (const std::string& line : c.lines) {
      // A case may not go on after its ending line, so this also catches a gatherer that stops too
      // early.
      ASSERT_FALSE(ended) << "a line after the end of " << testing::PrintToString(c.lines);
      ended = gatherer.Add(line);
    }
    EXPECT_EQ(gatherer.Gathered(), c.gathered) << testing::PrintToString(c.lines);
    EXPECT_EQ(ended, c.ends_answer) << testing::PrintToString(c.lines);
  }
}

struct ClassifyCase {
  std::string gathered;
  bool ok;
  std::string text;  // the answer, or the error text
};

TEST(ClassifyAnswer, ReadsTheStatusMarkFromTheFirstWord) {
  // The first word runs to the first space. "=\n" has no space after the mark and "=1" is another
  // word, so both are unrecognized, whereas "= \n" succeeds. Spaces inside the answer are kept.
  const std::vector<ClassifyCase> cases = {
      {"= D4\n", true, "D4"},
      {"= \n", true, ""},
      {"= D4\r\n", true, "D4"},
      {"= line one\nline two\n", true, "line one\nline two"},
      {"=  spaced  out \n", true, "spaced  out"},
      {"Leela: 42\n= Q16\n", true, "Q16"},
      {"Leela: x\n", true, ""},
      {"? unknown command\n", false, "ERROR: GTP Command failed:unknown command"},
      {"? \n", false, "ERROR: GTP Command failed:"},
      {"=\n", false, "ERROR: Unrecognized answer: =\n"},
      {"=1 D4\n", false, "ERROR: Unrecognized answer: =1 D4\n"},
      {"?\n", false, "ERROR: Unrecognized answer: ?\n"},
      {"Leela:\n= D4\n", false, "ERROR: Unrecognized answer: Leela:\n= D4\n"},
      {"info\n= D4\n", false, "ERROR: Unrecognized answer: info\n= D4\n"},
      {"", false, "len =0"},
      {" \n", false, "len =0"},
      {"   \n", false, "len =0"},
      {" \n \n", false, "ERROR: Unrecognized answer:  \n \n"},
  };
  for (const ClassifyCase& c : cases) {
    auto answer = ClassifyAnswer(c.gathered);
    // Stops on a mismatch, because the next line reads either the value or the error according to
    // c.ok.
    ASSERT_EQ(answer.ok(), c.ok) << testing::PrintToString(c.gathered);
    EXPECT_EQ(c.ok ? *answer : answer.error().text, c.text) << testing::PrintToString(c.gathered);
  }
}

TEST(RefusalWords, AreTheWordsOfAQuestionMarkAnswerOnly) {
  // Only a refusal with a space after its mark has words; "?\n" is an unrecognized answer and
  // gives none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"? unacceptable size\n", "unacceptable size"},
      {"? \n", ""},
      {"?\n", std::nullopt},
      {"= \n", std::nullopt},
      {"garbage\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [gathered, words] : cases) {
    SCOPED_TRACE(gathered);
    auto answer = ClassifyAnswer(gathered);
    // A successful answer has no error to look into, so it counts as no words.
    EXPECT_EQ(answer.ok() ? std::nullopt : RefusalWords(answer.error()), words);
  }
  // A failure of the exchange itself, with no answer from the engine.
  EXPECT_EQ(RefusalWords(utils::Error{"ERROR: the engine did not answer in time"}), std::nullopt);
}

TEST(TrimSpace, RemovesAsciiAndUnicodeWhiteSpaceAroundOnly) {
  EXPECT_EQ(TrimSpace(" \t\r\n a b \v\f"), "a b");
  // These characters take several bytes in UTF-8, so trimming has to take them off whole; the next
  // check makes sure that an accented letter stays intact.
  EXPECT_EQ(TrimSpace("\u00A0\u2003x\u3000"), "x");
  EXPECT_EQ(TrimSpace("\u00E9"), "\u00E9");
  EXPECT_EQ(TrimSpace(" \n "), "");
}

}  // namespace
}  // namespace orvex::gtp
