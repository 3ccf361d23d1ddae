/*
 * Renders a status snapshot in the Prometheus text format. MetricsText appends one family after
 * another to a single string, with the HELP and TYPE lines ahead of the samples. AddMetric serves
 * families with one unlabelled sample; the endings, the analysis and the histogram have writers of
 * their own. The values come from the snapshot and the time passed in, so no clock is read here.
 */
#include "status/metrics_text.h"

#include <fmt/format.h>

namespace orvex::status {

namespace {

// Appends one metric family with a single sample.
void AddMetric(std::string& text, std::string_view name, std::string_view type,
               std::string_view help, int64_t value) {
  // The name goes into all three lines through its index. The help text is inserted unescaped, so
  // it must hold no line break or backslash.
  fmt::format_to(std::back_inserter(text), "# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help,
                 type, value);
}

void AddEndings(std::string& text, const Counters& counters) {
  text +=
      "# HELP orvex_games_ended_total Games finished since start, by how they ended.\n"
      "# TYPE orvex_games_ended_total counter\n";
  // One family with a sample per ending, so HELP and TYPE stand once, before the loop. The
  // ending's value is the index into counters.endings, so the two must stay in step; doubled
  // braces print as single ones.
  for (archive::Ending ending : kEndings) {
    fmt::format_to(std::back_inserter(text), "orvex_games_ended_total{{how=\"{}\"}} {}\n",
                   archive::EndingName(ending), counters.endings[static_cast<size_t>(ending)]);
  }
}

void AddThinking(std::string& text, const ThinkingHistogram& thinking) {
  constexpr std::string_view kName = "orvex_engine_thinking_seconds";
  fmt::format_to(std::back_inserter(text),
                 "# HELP {0} Time the engine took for each of its moves.\n# TYPE {0} histogram\n",
                 kName);
  // Buckets in this format are cumulative, so AtMost(i) has to include the lower buckets: with
  // bounds 1 and 5, moves of 0.5, 3 and 9 s give 1 and 2, then 3 for +Inf.
  for (size_t i = 0; i < ThinkingHistogram::kBounds.size(); ++i) {
    fmt::format_to(std::back_inserter(text), "{}_bucket{{le=\"{}\"}} {}\n", kName,
                   ThinkingHistogram::kBounds[i], thinking.AtMost(i));
  }
  // The format wants the +Inf bucket to equal the count, so both are written from the same
  // argument.
  fmt::format_to(std::back_inserter(text),
                 "{0}_bucket{{le=\"+Inf\"}} {1}\n{0}_sum {2}\n{0}_count {1}\n", kName,
                 thinking.Count(), thinking.SumSeconds());
}

// The engine's latest view of the game in progress, while it has one: gauges without a sample
// would read as zero.
void AddAnalysis(std::string& text, const std::optional<LiveGame>& game) {
  if (!game || !game->analysis) return;
  const EngineView& view = *game->analysis;
  fmt::format_to(std::back_inserter(text),
                 "# HELP orvex_engine_win_rate The engine's win rate for the bot at its latest "
                 "move, 0 to 1.\n# TYPE orvex_engine_win_rate gauge\norvex_engine_win_rate {}\n",
                 view.win_rate);
  // A view can lack a score lead; the win rate is then written alone.
  if (!view.score_lead) return;
  fmt::format_to(
      std::back_inserter(text),
      "# HELP orvex_engine_score_lead Points the engine expects the bot to lead by at its "
      "latest move.\n# TYPE orvex_engine_score_lead gauge\norvex_engine_score_lead {}\n",
      *view.score_lead);
}

// Whole seconds since the login was lost; 0 while logged in.
int64_t LoggedOutSeconds(const LoginState& login, TimePoint now) {
  // A lost login without a known start time also gives 0.
  if (login.logged_in || !login.since) return 0;
  // The cast cuts towards zero, so 90.9 s gives 90; a `now` earlier than `since` would give a
  // negative number.
  return std::chrono::duration_cast<std::chrono::seconds>(now - *login.since).count();
}

}  // namespace

std::string MetricsText(const Snapshot& snapshot, TimePoint now) {
  const Counters& counters = snapshot.counters;
  std::string text;
  AddMetric(text, "orvex_games_total", "counter", "Games finished since start.", counters.games);
  AddMetric(text, "orvex_games_won_total", "counter", "Games won since start.", counters.wins);
  AddMetric(text, "orvex_games_lost_total", "counter", "Games lost since start.", counters.losses);
  AddEndings(text, counters);
  AddMetric(text, "orvex_disconnects_total", "counter",
            "Losses of the link to the real-time server since start.", counters.disconnects);
  AddMetric(text, "orvex_reconnects_total", "counter",
            "Links to the real-time server made again since start.",
            snapshot.connection.reconnects);
  AddMetric(text, "orvex_engine_restarts_total", "counter", "Engine restarts since start.",
            snapshot.engine.restarts);
  AddMetric(text, "orvex_engine_deadlines_missed_total", "counter",
            "Engine exchanges that missed their deadline since start.",
            snapshot.engine.deadlines_missed);
  AddMetric(text, "orvex_watchdog_endings_total", "counter",
            "Games ended since start because the engine stopped answering within the move "
            "deadline cap.",
            snapshot.engine.watchdog_endings);
  AddMetric(text, "orvex_policy_resignations_total", "counter",
            "Games resigned since start by the resign policy.",
            snapshot.engine.policy_resignations);
  AddMetric(text, "orvex_connected", "gauge", "1 while linked to the real-time server, else 0.",
            snapshot.connection.connected);
  AddMetric(text, "orvex_logged_in", "gauge",
            "1 while the account holds a login the services accept, else 0.",
            snapshot.login.logged_in);
  AddMetric(text, "orvex_logged_out_seconds", "gauge",
            "Seconds since the account's login was lost, 0 while logged in.",
            LoggedOutSeconds(snapshot.login, now));
  // has_value() is a bool and becomes 1 or 0 as an int64_t.
  AddMetric(text, "orvex_in_game", "gauge", "1 while a game is in progress, else 0.",
            snapshot.game.has_value());
  // These families can be missing from one text and present in the next, while the histogram below
  // is written each time.
  AddAnalysis(text, snapshot.game);
  AddThinking(text, snapshot.thinking);
  return text;
}

}  // namespace orvex::status
