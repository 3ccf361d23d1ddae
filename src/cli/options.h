#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "utils/result.h"

namespace orvex::cli {

/// A command-line option. Users write it with one or two dashes before any of its names; a value
/// follows after "=" or as the next word.
struct Option {
  /// Its names, the long one first ("help", "h").
  std::vector<std::string> names{};
  std::string usage{};
  /// A switch (false) is on when named and accepts "=true"/"=false"; otherwise the option takes
  /// a text value.
  bool takes_value = false;
  /// The value a text option has when it is not given.
  std::string default_value{};
};

/// The outcome of reading options: every option's value under its first name ("true"/"false"
/// for switches), and the other words in their order.
struct ParsedOptions {
  std::map<std::string, std::string> values;
  std::vector<std::string> rest;
};

/// Where options may stand among the other words.
enum class Placement {
  /// Only before the first other word: "config" in `-v config -h` ends the options.
  kLeading,
  /// Anywhere: other words are set aside and reading goes on, so a command's options may follow
  /// its other words.
  kAnywhere,
};

/// Reads options from `words`, up to and including "--" at the latest. The error texts are the
/// ones users see after "Incorrect Usage", such as "flag provided but not defined: -x" and "flag
/// needs an argument: -web". A text option's value is the rest of its word after "=", otherwise
/// the next word, whatever it looks like.
utils::Result<ParsedOptions> ParseOptions(std::span<const Option> options,
                                          std::span<const std::string> words, Placement placement);

/// The names as help screens show them: two dashes before a long name, one before a letter
/// ("--help, -h").
std::string DashedNames(const Option& option);

}  // namespace orvex::cli
