/*
 * Checks the text that ChangedSettings gives for two configurations: one "key: old -> new" line
 * per changed setting, or nothing when they agree. A table of edits drives the first test, which
 * applies each edit to a copy of the defaults and compares the lines. The other tests cover the
 * engine map, whose wording depends on whether its sizes changed, and passwords, whose values must
 * stay out of the text.
 */
#include "config/config_changes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvex::config {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

struct ChangeCase {
  const char* name;
  std::function<void(config::Config&)> edit;  // applied to a copy of the defaults
  std::vector<std::string> expected;
};

const ChangeCase kChanges[] = {
    {"nothing changed", [](config::Config&) {}, {}},
    {"one game setting",
     [](config::Config& c) { c.Game.Flag = config::MatchMode::kAccept; },
     {"game.mode: 1 -> 2"}},
    {"texts are quoted as in the file",
     [](config::Config& c) { c.GTPPath = R"(gnugo --mode gtp "x")"; },
     {R"(gtp: "" -> "gnugo --mode gtp \"x\"")"}},
    {"section with a fraction",
     [](config::Config& c) { c.Game.AcceptSection = 250.5; },
     {"game.section: 300 -> 250.5"}},
    {"refusal list",
     [](config::Config& c) {
       // One list of two entries, not two lists: the expected text is the single array ["12","x"].
       c.Game.AcceptBlack = {{"12", "x"}};
     },
     {R"(game.black_list: [] -> ["12","x"])"}},
    {"refusal list made absent",
     [](config::Config& c) { c.Game.AcceptBlack.reset(); },
     {"game.black_list: [] -> null"}},
    {"drain limit, absent from the file at its default",
     [](config::Config& c) { c.DrainLimit = 45; },
     {"drain_limit: 30 -> 45"}},
    {"an engine for a board size, shown with the whole map",
     [](config::Config& c) {
       c.EnginesBySize = {{19, "leelaz --gtp"}};
     },
     {R"(engines_by_board_size: {} -> {"19":"leelaz --gtp"})"}},
    {"password named, never shown",
     [](config::Config& c) { c.User.Password = "s3cret"; },
     {"user.password: changed"}},
    {"several, in file order",
     [](config::Config& c) {
       // These assignments run in exactly the reverse of the expected lines, so a result that
       // followed the order of the edits would fail.
       c.Welcome = "hi";
       c.Game.ByoYomiTime = 30;
       c.Game.MatchKey = 5;
       c.User.Auto = true;
       c.User.Account = "bot";
     },
     {R"(user.account: "" -> "bot")", "user.auto: 0 -> 1", "game.time_settings: 2 -> 5",
      "game.byo_yomi_time: -1 -> 30", R"(welcome: "" -> "hi")"}},
};

TEST(ChangedSettingsTest, NamesEachChangedSettingWithItsOldAndNewValue) {
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    const config::Config before;
    // Only this copy is edited, so `before` keeps the defaults that supply the old values, such as
    // 300 for game.section.
    config::Config after = before;
    c.edit(after);
    // Order and count must match too, so an empty `expected` demands an empty result.
    EXPECT_THAT(ChangedSettings(before, after), ElementsAreArray(c.expected));
  }
}

TEST(ChangedSettingsTest, AnEngineLineChangedForTheSameSizeIsNamedByItsSize) {
  config::Config before;
  before.EnginesBySize = {{9, "gnugo"}, {19, "leelaz --gtp"}};
  config::Config after = before;
  after.EnginesBySize[19] = "leelaz --gtp --noponder";
  EXPECT_THAT(ChangedSettings(before, after),
              ElementsAreArray({R"(engines_by_board_size.19: "leelaz --gtp" -> )"
                                R"("leelaz --gtp --noponder")"}));
  // Now the sizes themselves differ, {9, 19} against {19}, so both whole maps are expected in one
  // line, with no separate line for the changed size 19.
  after.EnginesBySize.erase(9);
  EXPECT_THAT(ChangedSettings(before, after),
              ElementsAreArray({R"(engines_by_board_size: {"9":"gnugo","19":"leelaz --gtp"} -> )"
                                R"({"19":"leelaz --gtp --noponder"})"}));
}

TEST(ChangedSettingsTest, NeverShowsEitherPassword) {
  config::Config before;
  before.User.Password = "old-secret";
  config::Config after = before;
  after.User.Password = "new-secret";
  after.Game.Flag = config::MatchMode::kClosed;
  const std::vector<std::string> changes = ChangedSettings(before, after);
  EXPECT_THAT(changes, ElementsAreArray({"user.password: changed", "game.mode: 1 -> 0"}));
  // Both passwords contain "secret", so this one substring finds either of them.
  for (const auto& change : changes) {
    EXPECT_THAT(change, Not(HasSubstr("secret")));
  }
}

}  // namespace
}  // namespace orvex::config
