/*
 * Collects the lines of an engine's answer and sorts the finished text into a success with its
 * words or an error. AnswerGatherer::Add builds the text until a blank line closes it, and
 * ClassifyAnswer then decides by the status before the first space. RefusalWords undoes the prefix
 * that ClassifyAnswer puts before a "?" answer, so both must use the same constant.
 * SplitCommandLine is separate and cuts a command into program and arguments.
 */
#include "gtp/answer.h"

#include <array>

namespace orvex::gtp {

namespace {

constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";
// How a failure that is the engine's "?" answer begins.
constexpr char kRefusalPrefix[] = "ERROR: GTP Command failed:";

// The multi-byte UTF-8 forms of the Unicode white-space characters above ASCII.
constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

enum class Edge { kFront, kBack };

// The length of the white-space character at one edge of `text`; 0 when there is none.
size_t SpaceLengthAt(std::string_view text, Edge edge) {
  if (text.empty()) return 0;
  char outer = edge == Edge::kFront ? text.front() : text.back();
  if (kAsciiSpace.find(outer) != std::string_view::npos) return 1;
  for (std::string_view space : kUnicodeSpaces) {
    // The whole encoding is compared, not one byte: U+00A0 ends in byte A0, but so does the letter
    // U+00E0, which must not be cut.
    if (edge == Edge::kFront ? text.starts_with(space) : text.ends_with(space)) return space.size();
  }
  return 0;
}

// The line is expected with its ending still on; an empty string is not a blank line.
bool IsBlankLine(std::string_view line) { return line == "\n" || line == "\r\n"; }

bool IsOnlySpacesAndFeed(std::string_view text) {
  return text.size() >= 2 && text.back() == '\n' &&
         text.substr(0, text.size() - 1).find_first_not_of(' ') == std::string_view::npos;
}

// The text after the first `count` single spaces; empty when there are fewer.
std::string_view AfterWords(std::string_view text, int count) {
  // Each single space counts, so "= D4" with a count of 1 gives "D4".
  for (int i = 0; i < count; ++i) {
    size_t space = text.find(' ');
    if (space == std::string_view::npos) return {};
    text.remove_prefix(space + 1);
  }
  return text;
}

}  // namespace

// The result is a view into the caller's text. Each loop stops when no white space is left at its
// edge, also once the text is empty.
std::string_view TrimSpace(std::string_view text) {
  while (size_t length = SpaceLengthAt(text, Edge::kFront)) text.remove_prefix(length);
  while (size_t length = SpaceLengthAt(text, Edge::kBack)) text.remove_suffix(length);
  return text;
}

CommandLine SplitCommandLine(std::string_view path) {
  CommandLine line;
  size_t space = path.find(' ');
  line.program = std::string(path.substr(0, space));
  // Two spaces in a row yield an empty argument: "a  b" gives program "a" and arguments "" and
  // "b".
  while (space != std::string_view::npos) {
    path.remove_prefix(space + 1);
    space = path.find(' ');
    line.args.emplace_back(TrimSpace(path.substr(0, space)));
  }
  return line;
}

bool AnswerGatherer::Add(std::string_view line) {
  // A blank line ends the answer only once a "=" or "?" has been gathered; earlier ones are
  // dropped, and none is stored.
  if (IsBlankLine(line)) return gathered_.find_first_of("=?") != std::string::npos;
  gathered_ += line;
  return false;
}

std::optional<std::string> RefusalWords(const utils::Error& error) {
  if (!error.text.starts_with(kRefusalPrefix)) return std::nullopt;
  // The string_view measures the prefix without its terminating zero, which sizeof would count.
  return error.text.substr(std::string_view(kRefusalPrefix).size());
}

utils::Result<std::string> ClassifyAnswer(std::string_view gathered) {
  if (gathered.empty() || IsOnlySpacesAndFeed(gathered)) return utils::Error{kEngineGone};
  std::string_view status = gathered.substr(0, gathered.find(' '));
  if (status == "=") return std::string(TrimSpace(AfterWords(gathered, 1)));
  if (status == "Leela:") return std::string(TrimSpace(AfterWords(gathered, 2)));
  if (status == "?") {
    return utils::Error{std::string(kRefusalPrefix) +
                        std::string(TrimSpace(AfterWords(gathered, 1)))};
  }
  return utils::Error{"ERROR: Unrecognized answer: " + std::string(gathered)};
}

}  // namespace orvex::gtp
