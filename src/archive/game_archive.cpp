/*
 * Stores finished games as record files plus an index, holding in memory those that could not be
 * written. Save queues the game and drains the queue oldest first; each game gets its record file
 * before its index line, so a stop in between can be made good by a later save. Reading goes
 * through the index: List parses it, and RecordText and RecordSize accept only names found there.
 * The queue is guarded by save_mutex_, which Save holds throughout and the private writing steps
 * rely on.
 */
#include "archive/game_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "archive/game_record.h"
#include "utils/file_text.h"
#include "utils/log.h"

namespace orvex::archive {

namespace {

utils::Status CreateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return utils::Error{"create " + folder.string() + ": " + error.message()};
  return {};
}

bool IsIndexed(const std::vector<IndexEntry>& entries, std::string_view file) {
  return std::ranges::any_of(entries,
                             [file](const IndexEntry& entry) { return entry.file == file; });
}

// A name of the kind RecordFileName gives, which stays inside the folder and needs no quoting,
// whatever wrote the index.
bool IsPlainFileName(std::string_view file) {
  // The unsigned char parameter matters: std::isalnum is undefined for negative values, which a
  // plain char above 127 can have.
  return !file.empty() && file.front() != '.' && std::ranges::all_of(file, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.';
  });
}

}  // namespace

// A bound of 0 is raised to 1; otherwise a failed save would at once drop the very game it had
// just queued.
GameArchive::GameArchive(std::filesystem::path folder, size_t keep_at_most)
    : folder_(std::move(folder)), keep_at_most_(std::max<size_t>(keep_at_most, 1)) {}

utils::Result<SaveOutcome> GameArchive::Save(const FinishedGame& game) const {
  std::lock_guard lock(save_mutex_);
  // Taken before the new game joins the queue, so the log line below counts only games left over
  // from earlier failures.
  const size_t waiting = kept_.size();
  kept_.push_back(game);
  utils::Result<SaveOutcome> written = WriteKept();
  if (!written.ok()) {
    // The bound is applied only after a failed write. With 16 games kept, a 17th is still queued
    // and tried, and the oldest is dropped only if the writing stops with more than 16 left.
    DropBeyondBound();
    // Reads kept_ directly because Kept() would lock save_mutex_ a second time, which std::mutex
    // does not allow.
    return utils::Error{fmt::format("{}; kept in memory until a save succeeds ({} {} waiting)",
                                    written.error().text, kept_.size(),
                                    kept_.size() == 1 ? "game" : "games")};
  }
  if (waiting > 0)
    utils::Logf("saved {} finished games kept since an earlier save failed", waiting);
  return written;
}

size_t GameArchive::Kept() const {
  std::lock_guard lock(save_mutex_);
  return kept_.size();
}

void GameArchive::DropBeyondBound() const {
  while (kept_.size() > keep_at_most_) {
    // Logged before the pop, while the front game still exists.
    utils::Logf("the finished game of room {} is lost: {} newer games wait to be saved",
                kept_.front().room, kept_.size() - 1);
    kept_.pop_front();
  }
}

// Writes the kept games oldest first, so the index stays in the order the games ended; stops at
// the first that fails. The outcome of the last one written, the newest game, when all were.
utils::Result<SaveOutcome> GameArchive::WriteKept() const {
  // Save queues a game before calling, so this placeholder error is replaced in the first round of
  // the loop.
  utils::Result<SaveOutcome> written = utils::Error{"nothing to save"};
  while (!kept_.empty()) {
    written = WriteGame(kept_.front());
    if (!written.ok()) return written;
    // Removed only after success, so a game that fails stays at the front and is tried first next
    // time.
    kept_.pop_front();
  }
  return written;
}

utils::Result<SaveOutcome> GameArchive::WriteGame(const FinishedGame& game) const {
  if (utils::Status created = CreateFolder(folder_); !created.ok()) return created.error();
  const std::string file = RecordFileName(game);
  utils::Result<bool> written =
      utils::CreateFileText((folder_ / file).string(), GameRecordSgf(game));
  if (!written.ok()) return written.error();
  // False means the record file was already there. That also happens when an earlier try wrote the
  // record but failed on the index line; the retry then adds just the line.
  if (!*written) return CompleteEarlierSave(game, file);
  return AddToIndex(game, file, SaveOutcome::kSaved);
}

utils::Result<SaveOutcome> GameArchive::AddToIndex(const FinishedGame& game,
                                                   const std::string& file,
                                                   SaveOutcome outcome) const {
  utils::Status indexed = AppendLine(IndexPath().string(), IndexLine(EntryFor(game, file)));
  if (!indexed.ok()) return indexed.error();
  return outcome;
}

// A save stopped between the record and its index line left the record alone in the folder.
utils::Result<SaveOutcome> GameArchive::CompleteEarlierSave(const FinishedGame& game,
                                                            const std::string& file) const {
  // Runs while Save holds the lock, so List must not take save_mutex_ itself.
  utils::Result<std::vector<IndexEntry>> entries = List();
  if (!entries.ok()) return entries.error();
  if (IsIndexed(*entries, file)) return SaveOutcome::kAlreadySaved;
  return AddToIndex(game, file, SaveOutcome::kAlreadySaved);
}

utils::Result<std::vector<IndexEntry>> GameArchive::List() const {
  std::error_code error;
  // Only a definite absence counts as an empty archive. If the check itself fails, the read below
  // runs and its error is what the caller gets.
  if (!std::filesystem::exists(IndexPath(), error) && !error) return std::vector<IndexEntry>{};
  utils::Result<std::string> text = utils::ReadFileText(IndexPath().string());
  if (!text.ok()) return text.error();
  std::vector<IndexEntry> entries = ParseIndex(*text);
  // Lines are appended as games are saved, so the file runs oldest first.
  std::ranges::reverse(entries);
  return entries;
}

utils::Result<std::filesystem::path> GameArchive::RecordPath(std::string_view file) const {
  utils::Result<std::vector<IndexEntry>> entries = List();
  if (!entries.ok()) return entries.error();
  // Both tests are needed: being listed in the index does not make a name plain, and a plain name
  // may belong to a file that is no saved game.
  if (!IsPlainFileName(file) || !IsIndexed(*entries, file)) {
    return utils::Error{"no saved game " + std::string(file)};
  }
  return folder_ / file;
}

utils::Result<std::string> GameArchive::RecordText(std::string_view file) const {
  utils::Result<std::filesystem::path> path = RecordPath(file);
  if (!path.ok()) return path.error();
  return utils::ReadFileText(path->string());
}

utils::Result<uintmax_t> GameArchive::RecordSize(std::string_view file) const {
  utils::Result<std::filesystem::path> path = RecordPath(file);
  if (!path.ok()) return path.error();
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(*path, error);
  if (error) return utils::Error{path->string() + ": " + error.message()};
  return size;
}

}  // namespace orvex::archive
