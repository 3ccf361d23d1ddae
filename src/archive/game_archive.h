#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "archive/finished_game.h"
#include "archive/game_index.h"
#include "utils/result.h"

namespace orvex::archive {

/// What Save did.
enum class SaveOutcome {
  kSaved,
  /// The game's record was already in the folder (saved before a restart): nothing was written.
  kAlreadySaved,
};

/// The folder of finished games: one SGF file per game and the index "index.jsonl".
///
/// Save writes each record once, atomically, and never replaces one; then it appends the game's
/// line to the index in one O_APPEND write. Failures (a full disk, a read-only folder) come back
/// as errors for the caller to log; nothing here throws. A game that could not be saved is kept
/// in memory, up to a small number of games, and written, oldest first, by the next save that
/// can write (which logs it); beyond that number the oldest kept game is dropped (also logged).
/// Safe to use from several threads: saves take turns, and files are only created whole or
/// appended to, so List and RecordText never see a half-written record.
class GameArchive {
 public:
  static constexpr size_t kKeptGames = 16;

  /// Keeps at most `keep_at_most` games that could not be saved yet.
  explicit GameArchive(std::filesystem::path folder, size_t keep_at_most = kKeptGames);

  const std::filesystem::path& Folder() const { return folder_; }

  /// Writes the games kept from earlier failed saves, then this one: creates the folder when
  /// missing, writes the game's record and adds its index line. A record already present is kept
  /// as it is (its index line is added if an interrupted save lacked it). On failure the game is
  /// kept for the next save, and the error says how many games wait.
  utils::Result<SaveOutcome> Save(const FinishedGame& game) const;

  /// How many games wait in memory for a save that can write them.
  size_t Kept() const;

  /// The saved games, newest first. A folder without an index has none.
  utils::Result<std::vector<IndexEntry>> List() const;

  /// The SGF text of the record named `file`: only a name that a line of the index gives, made of
  /// letters, digits, "-", "_" and "." and not starting with ".", is read.
  utils::Result<std::string> RecordText(std::string_view file) const;
  /// The size in bytes of the record named `file`, which RecordText would read.
  utils::Result<uintmax_t> RecordSize(std::string_view file) const;

 private:
  std::filesystem::path IndexPath() const { return folder_ / "index.jsonl"; }
  utils::Result<std::filesystem::path> RecordPath(std::string_view file) const;
  utils::Result<SaveOutcome> AddToIndex(const FinishedGame& game, const std::string& file,
                                        SaveOutcome outcome) const;
  utils::Result<SaveOutcome> CompleteEarlierSave(const FinishedGame& game,
                                                 const std::string& file) const;
  utils::Result<SaveOutcome> WriteGame(const FinishedGame& game) const;
  void DropBeyondBound() const;
  utils::Result<SaveOutcome> WriteKept() const;

  std::filesystem::path folder_;
  const size_t keep_at_most_;
  // Held across a save, so a second save of a game never sees its record before its index line.
  mutable std::mutex save_mutex_;
  // Games not written yet, oldest first; guarded by save_mutex_.
  mutable std::deque<FinishedGame> kept_;
};

}  // namespace orvex::archive
