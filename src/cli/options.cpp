/*
 * Sorts the words of a command line into option values and other words. ParseOptions starts from
 * the defaults, so the result has an entry for each option even when it is not named, and then
 * goes through the words once from left to right. Values are filed under an option's first name,
 * whichever name was typed. The first error ends the reading and is returned instead of a partial
 * result.
 */
#include "cli/options.h"

#include <algorithm>
#include <optional>

namespace orvex::cli {

namespace {

using utils::Error;

const Option* FindOption(std::span<const Option> options, const std::string& name) {
  for (const auto& option : options) {
    if (std::ranges::find(option.names, name) != option.names.end()) return &option;
  }
  return nullptr;
}

std::optional<bool> ParseSwitchValue(const std::string& text) {
  static const char* const kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::ranges::find(kTrue, text) != std::end(kTrue)) return true;
  if (std::ranges::find(kFalse, text) != std::end(kFalse)) return false;
  // Any other spelling, such as "yes" or an empty text, gives none, which ParseOptions turns into
  // an error.
  return std::nullopt;
}

ParsedOptions Defaults(std::span<const Option> options) {
  ParsedOptions parsed;
  for (const auto& option : options) {
    // Each option needs at least one name, since the first is the key.
    parsed.values[option.names.front()] = option.takes_value ? option.default_value : "false";
  }
  return parsed;
}

// A lone "-" counts as an ordinary word. The length check also lets ParseOptions look at word[1].
bool IsOptionWord(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

}  // namespace

utils::Result<ParsedOptions> ParseOptions(std::span<const Option> options,
                                          std::span<const std::string> words, Placement placement) {
  ParsedOptions parsed = Defaults(options);
  size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next];
    if (!IsOptionWord(word)) {
      // Leaves before next moves on, so this word is still included when the remaining words are
      // copied below.
      if (placement == Placement::kLeading) break;
      parsed.rest.push_back(word);
      ++next;
      continue;
    }
    ++next;
    // next is already past the "--", so the marker is dropped and the words after it are kept
    // unread.
    if (word == "--") break;
    std::string name = word.substr(word[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') return Error{"bad flag syntax: " + word};

    std::optional<std::string> value;
    // Splits at the first equals sign, so "--size=9" gives "size" and "9", and a value may hold
    // further equals signs.
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option* option = FindOption(options, name);
    if (option == nullptr) return Error{"flag provided but not defined: -" + name};
    std::string& target = parsed.values[option->names.front()];

    if (!option->takes_value) {
      // A switch takes a value only after "=": in "-h false" the second word is not its value.
      std::optional<bool> on = value ? ParseSwitchValue(*value) : true;
      if (!on)
        return Error{"invalid boolean value \"" + *value + "\" for -" + name + ": parse error"};
      target = *on ? "true" : "false";
      continue;
    }
    // Taking the word moves next past it, so it is not read again as an option. A value that is
    // empty after "=" counts as given and no word is taken.
    if (!value && next < words.size()) value = words[next++];
    if (!value) return Error{"flag needs an argument: -" + name};
    target = *value;
  }
  // Adds what is left after an early stop; when all the words were read it adds nothing.
  parsed.rest.insert(parsed.rest.end(), words.begin() + static_cast<std::ptrdiff_t>(next),
                     words.end());
  return parsed;
}

std::string DashedNames(const Option& option) {
  std::string text;
  for (const auto& name : option.names) {
    if (!text.empty()) text += ", ";
    text += (name.size() > 1 ? "--" : "-") + name;
  }
  return text;
}

}  // namespace orvex::cli
