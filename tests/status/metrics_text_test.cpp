/*
 * Pins down the metrics page in the Prometheus text format, and the histogram behind its thinking
 * times. The first test feeds a ThinkingHistogram directly and checks the cumulative bucket
 * counts. The second drives a StatusBoard through its counting and publishing calls, takes one
 * snapshot with Read and compares everything MetricsText writes from it. The time of reading is
 * passed in as an argument, so figures that depend on elapsed time come out the same on every run.
 */
#include "status/metrics_text.h"

#include <gtest/gtest.h>

#include "status/status_board.h"

namespace orvex::status {
namespace {

using namespace std::chrono_literals;

// A fixed moment in place of the real clock; tests add offsets to it, so expected ages can be
// worked out by hand.
const TimePoint kStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 20h;

struct BucketCase {
  std::chrono::duration<double> thought;
  size_t first_bucket;  // the smallest bound the time is counted under
};

// A fresh histogram for each case keeps the counts at 0 or 1, so a time counted under a wrong
// bound shows up at exactly that index.
TEST(ThinkingHistogramTest, TimesCountUnderEveryBoundAtOrAboveThem) {
  // A time equal to a bound belongs under it: 0.1 s counts from index 0, while 0.11 s has to wait
  // for 0.25 s at index 1. The last bound, 120 s, is index 9, so 500 s with index 10 is under no
  // bound at all.
  const BucketCase kCases[] = {
      {0s, 0}, {0.1s, 0}, {0.11s, 1}, {1s, 3}, {1.5s, 4}, {60s, 8}, {120s, 9}, {500s, 10},
  };
  for (const auto& [thought, first_bucket] : kCases) {
    ThinkingHistogram histogram;
    histogram.Record(thought);
    for (size_t i = 0; i < ThinkingHistogram::kBounds.size(); ++i) {
      // Buckets are cumulative: 1.5 s first fits under 2.5 s at index 4, so AtMost gives 0 for
      // indices 0 to 3 and 1 for 4 to 9.
      EXPECT_EQ(histogram.AtMost(i), i >= first_bucket ? 1 : 0)
          << thought.count() << "s under " << ThinkingHistogram::kBounds[i];
    }
    // The total and the sum take in times beyond the last bound too; for 500 s they are the one
    // place where the record shows.
    EXPECT_EQ(histogram.Count(), 1);
    EXPECT_DOUBLE_EQ(histogram.SumSeconds(), thought.count());
  }
}

// The whole text is compared, so a new metric, a changed order or a reworded help line has to be
// repeated here.
TEST(MetricsTextTest, WritesCountersGaugesAndTheHistogram) {
  StatusBoard board;
  // One win by resignation and one loss by the opponent leaving: 2 games, 1 won, 1 lost, and one
  // each under "resign" and "left".
  board.CountFinishedGame(true, archive::Ending::kResignation);
  board.CountFinishedGame(false, archive::Ending::kOpponentLeft);
  board.CountDisconnect();
  // Reconnects arrive as a running total inside the published state, unlike disconnects, which the
  // board adds up one call at a time.
  board.PublishConnection({.connected = true, .since = std::nullopt, .reconnects = 2});
  EngineState engine;
  engine.restarts = 1;
  engine.deadlines_missed = 3;
  engine.watchdog_endings = 4;
  board.PublishEngine(engine);
  // These are counted after the engine's state was published and still appear next to its
  // restarts, missed deadlines and watchdog endings.
  for (int resigned = 0; resigned < 5; ++resigned) board.CountPolicyResignation();
  // 0.2 s misses the 0.1 bucket and counts from 0.25 on; 3 s joins it from 5 on. The buckets thus
  // read 0, 1, 1, 1, 1, then 2 up to +Inf, with a sum of 3.2 and a count of 2.
  board.RecordThinking(0.2s);
  board.RecordThinking(3s);
  // Logged out at kStart and read 75.5 s later, the account shows 75: the gauge gives whole
  // seconds with the fraction dropped.
  board.PublishLogin({.logged_in = false, .since = kStart});
  EXPECT_EQ(MetricsText(board.Read(), kStart + 75500ms),
            "# HELP orvex_games_total Games finished since start.\n"
            "# TYPE orvex_games_total counter\n"
            "orvex_games_total 2\n"
            "# HELP orvex_games_won_total Games won since start.\n"
            "# TYPE orvex_games_won_total counter\n"
            "orvex_games_won_total 1\n"
            "# HELP orvex_games_lost_total Games lost since start.\n"
            "# TYPE orvex_games_lost_total counter\n"
            "orvex_games_lost_total 1\n"
            "# HELP orvex_games_ended_total Games finished since start, by how they ended.\n"
            "# TYPE orvex_games_ended_total counter\n"
            "orvex_games_ended_total{how=\"resign\"} 1\n"
            "orvex_games_ended_total{how=\"count\"} 0\n"
            "orvex_games_ended_total{how=\"time\"} 0\n"
            "orvex_games_ended_total{how=\"left\"} 1\n"
            "# HELP orvex_disconnects_total Losses of the link to the real-time server since "
            "start.\n"
            "# TYPE orvex_disconnects_total counter\n"
            "orvex_disconnects_total 1\n"
            "# HELP orvex_reconnects_total Links to the real-time server made again since start.\n"
            "# TYPE orvex_reconnects_total counter\n"
            "orvex_reconnects_total 2\n"
            "# HELP orvex_engine_restarts_total Engine restarts since start.\n"
            "# TYPE orvex_engine_restarts_total counter\n"
            "orvex_engine_restarts_total 1\n"
            "# HELP orvex_engine_deadlines_missed_total Engine exchanges that missed their "
            "deadline since start.\n"
            "# TYPE orvex_engine_deadlines_missed_total counter\n"
            "orvex_engine_deadlines_missed_total 3\n"
            "# HELP orvex_watchdog_endings_total Games ended since start because the engine "
            "stopped answering within the move deadline cap.\n"
            "# TYPE orvex_watchdog_endings_total counter\n"
            "orvex_watchdog_endings_total 4\n"
            "# HELP orvex_policy_resignations_total Games resigned since start by the resign "
            "policy.\n"
            "# TYPE orvex_policy_resignations_total counter\n"
            "orvex_policy_resignations_total 5\n"
            "# HELP orvex_connected 1 while linked to the real-time server, else 0.\n"
            "# TYPE orvex_connected gauge\n"
            "orvex_connected 1\n"
            "# HELP orvex_logged_in 1 while the account holds a login the services accept, else "
            "0.\n"
            "# TYPE orvex_logged_in gauge\n"
            "orvex_logged_in 0\n"
            "# HELP orvex_logged_out_seconds Seconds since the account's login was lost, 0 while "
            "logged in.\n"
            "# TYPE orvex_logged_out_seconds gauge\n"
            "orvex_logged_out_seconds 75\n"
            "# HELP orvex_in_game 1 while a game is in progress, else 0.\n"
            "# TYPE orvex_in_game gauge\n"
            "orvex_in_game 0\n"
            "# HELP orvex_engine_thinking_seconds Time the engine took for each of its moves.\n"
            "# TYPE orvex_engine_thinking_seconds histogram\n"
            "orvex_engine_thinking_seconds_bucket{le=\"0.1\"} 0\n"
            "orvex_engine_thinking_seconds_bucket{le=\"0.25\"} 1\n"
            "orvex_engine_thinking_seconds_bucket{le=\"0.5\"} 1\n"
            "orvex_engine_thinking_seconds_bucket{le=\"1\"} 1\n"
            "orvex_engine_thinking_seconds_bucket{le=\"2.5\"} 1\n"
            "orvex_engine_thinking_seconds_bucket{le=\"5\"} 2\n"
            "orvex_engine_thinking_seconds_bucket{le=\"10\"} 2\n"
            "orvex_engine_thinking_seconds_bucket{le=\"30\"} 2\n"
            "orvex_engine_thinking_seconds_bucket{le=\"60\"} 2\n"
            "orvex_engine_thinking_seconds_bucket{le=\"120\"} 2\n"
            "orvex_engine_thinking_seconds_bucket{le=\"+Inf\"} 2\n"
            "orvex_engine_thinking_seconds_sum 3.2\n"
            "orvex_engine_thinking_seconds_count 2\n");
}

}  // namespace
}  // namespace orvex::status
