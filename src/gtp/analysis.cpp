/*
 * Turns an engine's words about its candidate moves into Analysis values, and such values into a
 * one-line text and back. ReadAnalyzedAnswer walks a whole gathered answer, remembers the latest
 * report that held a usable candidate, and pairs the move of the "play" line with a view from that
 * report. ParseInfoLine and ReadCandidate share one position in the word list and bring win rates
 * to 0 to 1, so code after them needs no dialect. AnalysisText and ReadAnalysisText depend on the
 * same labels and the same ", " separator, so a change to one must be matched in the other.
 */
#include "gtp/analysis.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <sstream>

#include "gtp/answer.h"
#include "utils/number_text.h"

namespace orvex::gtp {

namespace {

// The words are views into `line`, so its text must outlive them. Runs of white space yield no
// empty words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) break;
    // After the last word find_first_of gives npos; the minimum turns that into the end of the
    // line.
    const size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// A vertex as engines write them: a column letter and a row number, or "pass".
bool IsVertex(std::string_view word) {
  if (word == "pass" || word == "PASS") return true;
  // The cast is needed because isalpha is undefined for negative char values. "D4" passes; "D"
  // alone and "visits" do not.
  if (word.size() < 2 || !std::isalpha(static_cast<unsigned char>(word.front()))) return false;
  for (char c : word.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<double> Number(std::string_view word) {
  if (!utils::IsDecimalFloatText(word)) return std::nullopt;
  const double value = utils::ParseFloatText(word);
  // Only nan differs from itself; an infinity is not caught by this test, which is why
  // FiniteNumber exists.
  if (value != value) return std::nullopt;  // nan
  return value;
}

// A number a saved comment may hold: infinities and nan are not.
std::optional<double> FiniteNumber(std::string_view word) {
  const std::optional<double> value = Number(word);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

double WinRateScale(AnalysisDialect dialect) {
  return dialect == AnalysisDialect::kLeelaZero ? 10000.0 : 1.0;
}

// The candidate whose words start at `words[at]` (the word after "info"); moves `at` past it.
std::optional<Analysis> ReadCandidate(const std::vector<std::string_view>& words, size_t& at,
                                      AnalysisDialect dialect) {
  Analysis candidate;
  bool has_visits = false;
  bool has_win_rate = false;
  bool readable = true;
  while (at < words.size() && words[at] != "info") {
    const std::string_view key = words[at++];
    // "pv" is the one key with a varying number of values: it takes words while they look like
    // vertices, and the first that does not is read as the next key.
    if (key == "pv") {
      while (at < words.size() && IsVertex(words[at])) candidate.pv.emplace_back(words[at++]);
      continue;
    }
    if (at >= words.size()) break;
    const std::string_view value = words[at];
    // This "info" opens the next candidate. It is left unconsumed so that the loop in
    // ParseInfoLine finds it.
    if (value == "info") break;
    // Every key but "pv" takes exactly one value, so an unknown key is skipped together with its
    // value and the pairing stays in step.
    ++at;
    if (key == "move") {
      candidate.move = std::string(value);
    } else if (key == "visits") {
      const std::optional<double> visits = Number(value);
      // Once false, `readable` stays false, but reading goes on so that `at` still reaches the
      // next candidate.
      readable = readable && visits && *visits >= 0;
      if (visits) candidate.visits = static_cast<int64_t>(*visits);
      has_visits = true;
    } else if (key == "winrate") {
      const std::optional<double> rate = Number(value);
      readable = readable && rate && *rate >= 0 && *rate <= WinRateScale(dialect);
      // For Leela Zero 4520 becomes 4520 / 10000 = 0.452; a KataGo 0.452 is divided by 1.
      if (rate) candidate.win_rate = *rate / WinRateScale(dialect);
      has_win_rate = true;
    } else if (key == "scoreLead") {
      candidate.score_lead = Number(value);
      readable = readable && candidate.score_lead;
    }
  }
  // A candidate that never had a "move" key still has an empty move, which IsVertex rejects.
  if (!readable || !has_visits || !has_win_rate || !IsVertex(candidate.move)) return std::nullopt;
  return candidate;
}

// The word must end the line or be followed by a space, so "information" does not count as "info".
bool StartsWithWord(std::string_view line, std::string_view word) {
  return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ');
}

utils::Error Unrecognized(std::string_view gathered) {
  return utils::Error{"ERROR: Unrecognized answer: " + std::string(gathered)};
}

// The engine's view of `move` in `report`: that candidate when it is listed, else the first.
std::optional<Analysis> ViewOf(const std::string& move, const std::vector<Analysis>& report) {
  if (report.empty()) return std::nullopt;
  for (const Analysis& candidate : report) {
    if (candidate.move == move) return candidate;
  }
  return report.front();
}

// The parts of a text joined by ", ". A plain loop: clang cannot compile libstdc++ 12's
// split view piped into a transform.
std::vector<std::string_view> SplitOnCommas(std::string_view text) {
  constexpr std::string_view kSeparator = ", ";
  std::vector<std::string_view> parts;
  for (std::size_t end = text.find(kSeparator); end != std::string_view::npos;
       end = text.find(kSeparator)) {
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end + kSeparator.size());
  }
  parts.push_back(text);
  return parts;
}

}  // namespace

std::string_view AnalyzeCommandName(AnalysisDialect dialect) {
  return dialect == AnalysisDialect::kKataGo ? "kata-genmove_analyze" : "lz-genmove_analyze";
}

std::string JudgementText(const Analysis& analysis) {
  // One decimal is kept, so 0.4523 is written as 45.2% and reads back as 0.452. The score lead
  // always carries its sign.
  std::string text = fmt::format("win rate {:.1f}%", analysis.win_rate * 100);
  if (analysis.score_lead) text += fmt::format(", score lead {:+.1f}", *analysis.score_lead);
  return text;
}

std::string AnalysisText(const Analysis& analysis) {
  std::string text = JudgementText(analysis) + fmt::format(", {} visits", analysis.visits);
  if (!analysis.pv.empty()) text += fmt::format(", line {}", fmt::join(analysis.pv, " "));
  return text;
}

std::optional<Analysis> ReadAnalysisText(std::string_view text) {
  constexpr std::string_view kWinRate = "win rate ";
  constexpr std::string_view kScoreLead = "score lead ";
  constexpr std::string_view kVisits = " visits";
  constexpr std::string_view kLine = "line ";
  Analysis analysis;
  bool has_win_rate = false;
  bool has_visits = false;
  for (const std::string_view part : SplitOnCommas(text)) {
    std::optional<double> number;
    if (part.starts_with(kWinRate) && part.ends_with('%')) {
      // Drops the 9-byte label and the "%": "win rate 45.2%" has 14 bytes, leaving 14 - 9 - 1 = 4,
      // "45.2". The label ends in a space, so the "%" is a byte of its own and the length cannot
      // go below zero.
      number = FiniteNumber(part.substr(kWinRate.size(), part.size() - kWinRate.size() - 1));
      if (!number || *number < 0 || *number > 100) return std::nullopt;
      analysis.win_rate = *number / 100;
      has_win_rate = true;
    } else if (part.starts_with(kScoreLead)) {
      number = FiniteNumber(part.substr(kScoreLead.size()));
      if (!number) return std::nullopt;
      analysis.score_lead = number;
    } else if (part.ends_with(kVisits)) {
      number = FiniteNumber(part.substr(0, part.size() - kVisits.size()));
      if (!number || *number < 0) return std::nullopt;
      analysis.visits = static_cast<int64_t>(*number);
      has_visits = true;
    } else if (part.starts_with(kLine)) {
      for (std::string_view vertex : Words(part.substr(kLine.size()))) {
        if (!IsVertex(vertex)) return std::nullopt;
        analysis.pv.emplace_back(vertex);
      }
    } else {
      return std::nullopt;
    }
  }
  // Score lead and line are optional because AnalysisText omits them when they are absent; without
  // a line the move stays empty.
  if (!has_win_rate || !has_visits) return std::nullopt;
  if (!analysis.pv.empty()) analysis.move = analysis.pv.front();
  return analysis;
}

std::vector<Analysis> ParseInfoLine(std::string_view line, AnalysisDialect dialect) {
  const std::vector<std::string_view> words = Words(line);
  std::vector<Analysis> candidates;
  size_t at = 0;
  while (at < words.size()) {
    if (words[at++] != "info") continue;
    if (auto candidate = ReadCandidate(words, at, dialect)) candidates.push_back(*candidate);
  }
  return candidates;
}

utils::Result<std::string> KeepSuccessfulAnswer(std::string_view gathered) {
  // The success is returned untrimmed and with its "=", since ReadAnalyzedAnswer checks for that
  // sign again.
  if (!gathered.starts_with('=')) return ClassifyAnswer(gathered);
  return std::string(gathered);
}

utils::Result<AnalyzedMove> ReadAnalyzedAnswer(std::string_view gathered, AnalysisDialect dialect) {
  if (!gathered.starts_with('=')) {
    // Classification may also succeed, for a "Leela:" answer; that form is not read for a report,
    // so it ends as unrecognized.
    auto classified = ClassifyAnswer(gathered);
    if (!classified) return classified.error();
    return Unrecognized(gathered);
  }
  std::vector<Analysis> last_report;
  std::optional<std::string> played;
  std::istringstream lines{std::string(gathered)};
  for (std::string line; std::getline(lines, line);) {
    // getline leaves the "\r" of a "\r\n" ending on the line; trimming removes it before the words
    // are compared.
    const std::string_view text = TrimSpace(line);
    if (StartsWithWord(text, "info")) {
      // A report without a usable candidate does not replace an earlier one that had some.
      if (auto report = ParseInfoLine(text, dialect); !report.empty()) last_report = report;
    } else if (StartsWithWord(text, "play")) {
      played = std::string(TrimSpace(text.substr(4)));
    }
  }
  // A bare "play" leaves an empty move and fails just like an answer with no such line.
  if (!played || played->empty()) return Unrecognized(gathered);
  return AnalyzedMove{.move = *played, .analysis = ViewOf(*played, last_report)};
}

}  // namespace orvex::gtp
