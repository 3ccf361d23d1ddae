#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/finished_game.h"
#include "go/position.h"
#include "status/snapshot.h"

namespace orvex::status {

/// The board on which the program's parts post what they are doing, for the status page and the
/// metrics.
///
/// Each part publishes its own state whole whenever it changes (the play client its place and
/// game, the link its connection, the engine seat its engine); readers take a consistent copy of
/// everything. Publishing and reading take only the board's own lock, for the time of a copy, so
/// a reader never waits for the play lock or an engine, and the board never calls out while
/// holding it. Thread-safe.
class StatusBoard {
 public:
  /// How many log lines the board keeps.
  static constexpr size_t kLogLines = 200;

  explicit StatusBoard(TimePoint started = std::chrono::system_clock::now());
  StatusBoard(const StatusBoard&) = delete;
  StatusBoard& operator=(const StatusBoard&) = delete;

  void PublishConnection(const ConnectionState& connection);
  void PublishLogin(const LoginState& login);
  void PublishAccount(const AccountState& account);
  void PublishPlace(const PlaceState& place);
  /// The game in progress, or none. Its engine_thinking_since is the board's own, which only
  /// PublishThinking changes.
  void PublishGame(std::optional<LiveGame> game);
  /// The engine's state; its policy_resignations is the board's own, which only
  /// CountPolicyResignation changes.
  void PublishEngine(const EngineState& engine);
  /// Counts a game resigned by the operator's resign policy.
  void CountPolicyResignation();
  /// Since when the engine has been thinking about the game in progress; none while it is not.
  void PublishThinking(std::optional<TimePoint> since);
  /// The engine's view of its move in the game of `room`; shown with that game until the next.
  void PublishAnalysis(const std::string& room, const EngineView& view);

  /// Counts a finished game, won or lost, by how it ended.
  void CountFinishedGame(bool won, archive::Ending ending);
  /// Counts a loss of the link to the real-time server.
  void CountDisconnect();
  /// Adds one engine move's thinking time to the histogram.
  void RecordThinking(std::chrono::duration<double> thought);

  /// Keeps the lines of a log entry, dropping the oldest beyond kLogLines.
  void AppendLog(std::string_view entry);

  /// A copy of everything at one moment.
  Snapshot Read() const;

 private:
  mutable std::mutex mutex_;
  Snapshot current_;
  std::optional<TimePoint> thinking_since_;
  // The latest analysis and the room of its game: a game published anew keeps it, another drops it.
  std::string analysis_room_;
  std::optional<EngineView> analysis_;
  // Every view of that game so far, by move number.
  std::vector<EngineView> analyses_;
};

/// The board of a position for the status page: one text per row from the top, one character
/// per point from the left: "B" black, "W" white, "." empty.
std::vector<std::string> BoardRows(const sgf::Position& position);

}  // namespace orvex::status
