#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/result.h"

namespace orvex::gtp {

// The text rules of the GTP exchange, free of any I/O: how an engine command line is cut into
// program and arguments, which output lines make up an answer, and what an answer means.

/// An engine command line cut into the program and its arguments.
struct CommandLine {
  std::string program;
  std::vector<std::string> args;
};

/// Cuts `path` at every single space, with no quoting or escaping. The first piece is the program,
/// kept as it stands; every further piece, trimmed of surrounding white space, is one argument,
/// empty pieces included ("a  b" gives the arguments "" and "b").
CommandLine SplitCommandLine(std::string_view path);

/// `text` without the white space (ASCII and Unicode) around it.
std::string_view TrimSpace(std::string_view text);

/// Gathers the lines of one answer from the engine's standard output.
class AnswerGatherer {
 public:
  /// Takes one line, its line ending included. Returns true when the line is the blank line that
  /// ends the answer (a blank line once "=" or "?" has been seen); blank lines before that are
  /// skipped, all other lines kept.
  bool Add(std::string_view line);

  const std::string& Gathered() const { return gathered_; }

 private:
  std::string gathered_;
};

/// The failure of an exchange that got no answer at all: the engine ended, or wrote nothing.
inline constexpr char kEngineGone[] = "len =0";

/// Reads a gathered answer: "= words" succeeds with the words, "Leela: word" ahead of the answer
/// is skipped, "? words" fails with "ERROR: GTP Command failed:<words>", anything else fails with
/// "ERROR: Unrecognized answer: <gathered>", and an empty answer fails with "len =0".
utils::Result<std::string> ClassifyAnswer(std::string_view gathered);

/// The engine's words when `error` is its "?" answer to a command it refused; none for any other
/// failure (an engine that ended or did not answer in time).
std::optional<std::string> RefusalWords(const utils::Error& error);

}  // namespace orvex::gtp
