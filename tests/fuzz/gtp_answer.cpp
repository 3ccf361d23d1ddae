// GTP answer gathering and classification on any engine output, handed over line by line as the
// engine's output reader does (each line with its line feed; a partial last line never arrives).
// The gathered text and the whole input are both classified.
//
// What must hold besides surviving: blank lines never enter an answer, an answer is complete only
// once a status has been seen, only a first word of "=" or "Leela:" succeeds and its answer has
// no white space around it, and every failure carries one of the three failure texts.

#include <algorithm>
#include <array>
#include <string>

#include "fuzz_target.h"
#include "gtp/answer.h"

namespace orvex::fuzz {

namespace {

void CheckClassified(std::string_view gathered) {
  const utils::Result<std::string> answer = gtp::ClassifyAnswer(gathered);
  if (answer.ok()) {
    const std::string_view first_word = gathered.substr(0, gathered.find(' '));
    Require(first_word == "=" || first_word == "Leela:", "only a success status succeeds");
    Require(gtp::TrimSpace(*answer) == *answer, "a success has no white space around it");
    return;
  }
  static constexpr std::array<std::string_view, 3> kFailures = {
      "len =0", "ERROR: GTP Command failed:", "ERROR: Unrecognized answer: "};
  Require(std::ranges::any_of(
              kFailures,
              [&](std::string_view failure) { return answer.error().text.starts_with(failure); }),
          "a failure carries a failure text");
}

// Hands `output` line by line to a gatherer until it reports the answer complete.
void CheckGathered(std::string_view output) {
  gtp::AnswerGatherer gatherer;
  bool complete = false;
  for (size_t feed = output.find('\n'); feed != std::string_view::npos && !complete;
       feed = output.find('\n')) {
    complete = gatherer.Add(output.substr(0, feed + 1));
    output.remove_prefix(feed + 1);
  }
  const std::string& gathered = gatherer.Gathered();
  Require(!complete || gathered.find_first_of("=?") != std::string::npos,
          "an answer is complete only after a status");
  const std::string framed = "\n" + gathered;
  Require(framed.find("\n\n") == std::string::npos && framed.find("\n\r\n") == std::string::npos,
          "blank lines never enter an answer");
  CheckClassified(gathered);
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  CheckGathered(input);
  CheckClassified(input);
}

}  // namespace orvex::fuzz
