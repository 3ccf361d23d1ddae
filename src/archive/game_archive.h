#pragma once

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
/// as errors for the caller to log; nothing here throws. Safe to use from several threads: saves
/// take turns, and files are only created whole or appended to, so List and RecordText never see
/// a half-written record.
class GameArchive {
 public:
  explicit GameArchive(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return folder_; }

  /// Creates the folder when missing, writes the game's record and adds its index line. A record
  /// already present is kept as it is (its index line is added if an interrupted save lacked it).
  utils::Result<SaveOutcome> Save(const FinishedGame& game) const;

  /// The saved games, newest first. A folder without an index has none.
  utils::Result<std::vector<IndexEntry>> List() const;

  /// The SGF text of the record named `file`: only a name that a line of the index gives, made of
  /// letters, digits, "-", "_" and "." and not starting with ".", is read.
  utils::Result<std::string> RecordText(std::string_view file) const;

 private:
  std::filesystem::path IndexPath() const { return folder_ / "index.jsonl"; }
  utils::Result<SaveOutcome> AddToIndex(const FinishedGame& game, const std::string& file,
                                        SaveOutcome outcome) const;
  utils::Result<SaveOutcome> CompleteEarlierSave(const FinishedGame& game,
                                                 const std::string& file) const;

  std::filesystem::path folder_;
  // Held across a save, so a second save of a game never sees its record before its index line.
  mutable std::mutex save_mutex_;
};

}  // namespace orvex::archive
