/*
 * Merges the states posted by the program's parts into one snapshot under one mutex. A plain post
 * overwrites its field of current_, but some values outlive a republished state: the thinking
 * start and the latest analysis are kept beside current_ and put back into an arriving game, and
 * the resignation count is carried over when the engine's state is replaced.
 */
#include "status/status_board.h"

#include <algorithm>
#include <utility>

namespace orvex::status {

namespace {

// Puts `view` among `views` by move number, in place of an earlier view of the same move.
void KeepInOrder(std::vector<EngineView>& views, const EngineView& view) {
  // Needs `views` sorted by move number: with 2, 4 and 6 stored, a view of move 4 replaces the
  // second and one of move 5 goes in before 6.
  auto at = std::ranges::lower_bound(views, view.move_number, {}, &EngineView::move_number);
  if (at != views.end() && at->move_number == view.move_number) {
    *at = view;
  } else {
    views.insert(at, view);
  }
}

}  // namespace

StatusBoard::StatusBoard(TimePoint started) { current_.started = started; }

void StatusBoard::PublishConnection(const ConnectionState& connection) {
  std::lock_guard lock(mutex_);
  current_.connection = connection;
}

void StatusBoard::PublishLogin(const LoginState& login) {
  std::lock_guard lock(mutex_);
  current_.login = login;
}

void StatusBoard::PublishAccount(const AccountState& account) {
  std::lock_guard lock(mutex_);
  current_.account = account;
}

void StatusBoard::PublishPlace(const PlaceState& place) {
  std::lock_guard lock(mutex_);
  current_.place = place;
}

void StatusBoard::PublishGame(std::optional<LiveGame> game) {
  std::lock_guard lock(mutex_);
  current_.game = std::move(game);
  if (!current_.game) return;
  // Overrides whatever the caller put there, so the game and the thinking start may be published
  // in either order.
  current_.game->engine_thinking_since = thinking_since_;
  if (current_.game->room == analysis_room_) current_.game->analysis = analysis_;
}

void StatusBoard::PublishEngine(const EngineState& engine) {
  std::lock_guard lock(mutex_);
  // Saved before the overwrite, which would otherwise replace the count with the caller's.
  const int64_t policy_resignations = current_.engine.policy_resignations;
  current_.engine = engine;
  current_.engine.policy_resignations = policy_resignations;
}

void StatusBoard::CountPolicyResignation() {
  std::lock_guard lock(mutex_);
  ++current_.engine.policy_resignations;
}

void StatusBoard::PublishThinking(std::optional<TimePoint> since) {
  std::lock_guard lock(mutex_);
  thinking_since_ = since;
  if (current_.game) current_.game->engine_thinking_since = since;
}

void StatusBoard::PublishAnalysis(const std::string& room, const EngineView& view) {
  std::lock_guard lock(mutex_);
  // Compared before the room is overwritten, so the first view from another room empties the list.
  if (room != analysis_room_) analyses_.clear();
  analysis_room_ = room;
  analysis_ = view;
  KeepInOrder(analyses_, view);
  if (current_.game && current_.game->room == room) current_.game->analysis = view;
}

void StatusBoard::CountFinishedGame(bool won, archive::Ending ending) {
  std::lock_guard lock(mutex_);
  Counters& counters = current_.counters;
  ++counters.games;
  ++(won ? counters.wins : counters.losses);
  ++counters.endings[static_cast<size_t>(ending)];
}

void StatusBoard::CountDisconnect() {
  std::lock_guard lock(mutex_);
  ++current_.counters.disconnects;
}

void StatusBoard::RecordThinking(std::chrono::duration<double> thought) {
  std::lock_guard lock(mutex_);
  current_.thinking.Record(thought);
}

void StatusBoard::AppendLog(std::string_view entry) {
  if (entry.ends_with('\n')) entry.remove_suffix(1);
  std::lock_guard lock(mutex_);
  std::deque<std::string>& log = current_.log;
  // Runs at least once, so an empty entry still adds an empty line; "a\nb\n" adds "a" and "b".
  // Each turn adds one line and drops at most one, which holds the log at kLogLines.
  while (true) {
    const size_t end = entry.find('\n');
    log.emplace_back(entry.substr(0, end));
    if (log.size() > kLogLines) log.pop_front();
    if (end == std::string_view::npos) break;
    entry.remove_prefix(end + 1);
  }
}

Snapshot StatusBoard::Read() const {
  std::lock_guard lock(mutex_);
  Snapshot snapshot = current_;
  // Until a new game's first view arrives, its list stays empty instead of showing the previous
  // game's.
  if (snapshot.game && snapshot.game->room == analysis_room_) snapshot.game_analyses = analyses_;
  return snapshot;
}

}  // namespace orvex::status
