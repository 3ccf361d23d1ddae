/*
 * Keeps the rules for the engine timeout action and for deadlines in seconds, and decides from a
 * Config whether the komi setting is in effect. One table pairs actions with names, and parsing,
 * naming and the list of choices all read it, so they stay in step.
 */
#include <algorithm>
#include <iterator>
#include <utility>

#include "config/config.h"

namespace orvex::config {

namespace {

using ActionName = std::pair<EngineTimeoutAction, std::string_view>;

// Every action needs a row: NameOf uses the search result without testing for the end.
constexpr ActionName kActionNames[] = {
    {EngineTimeoutAction::kResign, "resign"},
    {EngineTimeoutAction::kCount, "count"},
};

constexpr int64_t kShortestMoveDeadlineCap = 1;
// One day, 86400 seconds; both limits are themselves allowed.
constexpr int64_t kLongestMoveDeadlineCap = 24 * 60 * 60;

}  // namespace

std::optional<EngineTimeoutAction> EngineTimeoutActionNamed(std::string_view name) {
  const ActionName* found = std::ranges::find(kActionNames, name, &ActionName::second);
  if (found == std::end(kActionNames)) return std::nullopt;
  return found->first;
}

std::string_view NameOf(EngineTimeoutAction action) {
  return std::ranges::find(kActionNames, action, &ActionName::first)->second;
}

std::string EngineTimeoutActionChoices() {
  std::string choices;
  for (const auto& [action, name] : kActionNames) {
    // The separator goes before every name but the first, giving "resign" or "count", each in
    // quotes.
    if (!choices.empty()) choices += " or ";
    choices += "\"" + std::string(name) + "\"";
  }
  return choices;
}

bool IsUsableMoveDeadlineCap(int64_t seconds) {
  return seconds >= kShortestMoveDeadlineCap && seconds <= kLongestMoveDeadlineCap;
}

std::string MoveDeadlineCapRange() {
  return "from " + std::to_string(kShortestMoveDeadlineCap) + " to " +
         std::to_string(kLongestMoveDeadlineCap) + " seconds";
}

bool TellsEngineKomi(const Config& config) {
  // A positive analysis interval or win-rate threshold is enough, even with EngineKomi false.
  return config.EngineKomi || config.Analysis.Interval > 0 ||
         config.Analysis.ResignBelowWinRate > 0;
}

}  // namespace orvex::config
