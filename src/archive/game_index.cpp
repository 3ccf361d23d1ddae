/*
 * Turns a finished game into one line of JSON and such lines back into entries. Writing goes from
 * EntryFor through EntryJson and IndexLine, and the text is then handed to AppendLine; reading
 * goes from ParseIndex to EntryOf. Both directions walk the table kFields for the members a line
 * must have and treat the optional members by hand, so a new optional member has to be added to
 * EntryJson and EntryOf alike. No state is kept between calls, and AppendLine opens and closes the
 * file itself.
 */
#include "archive/game_index.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "utils/write_all.h"

namespace orvex::archive {

namespace {

using utils::OrderedJson;

// Reads errno, so it has to be called right after the failed call, before a later one such as
// close can overwrite the value.
utils::Error SystemError(std::string_view operation, const std::string& path) {
  return utils::Error{fmt::format("{} {}: {}", operation, path, std::strerror(errno))};
}

// The literal Z is true because gmtime breaks the time down in UTC, whatever zone the machine is
// set to.
std::string UtcText(std::chrono::system_clock::time_point when) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                     fmt::gmtime(std::chrono::system_clock::to_time_t(when)));
}

// The members of an index line, in the order they are written.
using Field = std::variant<std::string IndexEntry::*, int64_t IndexEntry::*>;
// The type of each member pointer picks the ReadField overload. Every key here is required when a
// line is read, so a member that older lines lack belongs outside the table; otherwise EntryOf
// would reject those lines.
const std::pair<const char*, Field> kFields[] = {
    {"room", &IndexEntry::room},       {"date", &IndexEntry::date},
    {"black", &IndexEntry::black},     {"white", &IndexEntry::white},
    {"colour", &IndexEntry::colour},   {"opponent", &IndexEntry::opponent},
    {"result", &IndexEntry::result},   {"moves", &IndexEntry::moves},
    {"seconds", &IndexEntry::seconds}, {"ended", &IndexEntry::ended},
    {"file", &IndexEntry::file},
};

// Sets the field from `value` when it has the field's type.
bool ReadField(const OrderedJson& value, std::string IndexEntry::*field, IndexEntry& entry) {
  if (!value.is_string()) return false;
  entry.*field = value.get<std::string>();
  return true;
}

bool ReadField(const OrderedJson& value, int64_t IndexEntry::*field, IndexEntry& entry) {
  // A number written with a fraction, even 12.0, is not an integer to the parser and makes the
  // field fail.
  if (!value.is_number_integer()) return false;
  entry.*field = value.get<int64_t>();
  return true;
}

OrderedJson SummaryJson(const AnalysisSummary& summary) {
  OrderedJson object;
  object["moves"] = summary.moves;
  object["first_win_rate"] = summary.first_win_rate;
  object["last_win_rate"] = summary.last_win_rate;
  object["lowest_win_rate"] = summary.lowest_win_rate;
  // Without a score lead the key is left out, not written as null.
  if (summary.last_score_lead) object["last_score_lead"] = *summary.last_score_lead;
  return object;
}

// Takes integers as well as fractions, so a rate written as 1 reads as 1.0.
std::optional<double> NumberMember(const OrderedJson& object, const char* key) {
  auto member = object.find(key);
  if (member == object.end() || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

// The line's "analysis" member; none when it has none or one that does not read, which leaves
// the rest of the line as good as before.
std::optional<AnalysisSummary> SummaryOf(const OrderedJson& line) {
  auto member = line.find("analysis");
  if (member == line.end() || !member->is_object()) return std::nullopt;
  auto moves = member->find("moves");
  const std::optional<double> first = NumberMember(*member, "first_win_rate");
  const std::optional<double> last = NumberMember(*member, "last_win_rate");
  const std::optional<double> lowest = NumberMember(*member, "lowest_win_rate");
  // The score lead is not tested here: a summary without it still reads, while one that lacks any
  // of the other four members is dropped whole. The end check comes first because moves may not be
  // dereferenced before it.
  if (moves == member->end() || !moves->is_number_integer() || !first || !last || !lowest) {
    return std::nullopt;
  }
  return AnalysisSummary{.moves = moves->get<int64_t>(),
                         .first_win_rate = *first,
                         .last_win_rate = *last,
                         .lowest_win_rate = *lowest,
                         .last_score_lead = NumberMember(*member, "last_score_lead")};
}

// Required members come first: one that is missing or has the wrong type rejects the whole line.
std::optional<IndexEntry> EntryOf(const OrderedJson& line) {
  if (!line.is_object()) return std::nullopt;
  IndexEntry entry;
  for (const auto& [key, field] : kFields) {
    auto member = line.find(key);
    if (member == line.end()) return std::nullopt;
    if (!std::visit([&](auto pointer) { return ReadField(*member, pointer, entry); }, field)) {
      return std::nullopt;
    }
  }
  // From here on reading is lenient: an optional member that is missing or has the wrong type
  // leaves its field empty and the line still counts.
  if (auto size = line.find("board_size"); size != line.end() && size->is_number_integer()) {
    entry.board_size = size->get<int64_t>();
  }
  if (auto engine = line.find("engine"); engine != line.end() && engine->is_string()) {
    entry.engine = engine->get<std::string>();
  }
  if (auto by = line.find("given_up_by"); by != line.end() && by->is_string()) {
    entry.given_up_by = by->get<std::string>();
  }
  entry.analysis = SummaryOf(line);
  return entry;
}

// Gives none for kEngine, so EntryJson writes no "given_up_by" key in that case; other values are
// stored by name.
std::optional<std::string> GivenUpByOf(const FinishedGame& game) {
  if (game.given_up_by == GivenUpBy::kEngine) return std::nullopt;
  return std::string(GivenUpByName(game.given_up_by));
}

// True when the last byte of the open file `fd` is something other than a line feed.
bool EndsInsideALine(int fd) {
  struct stat status;
  // An empty file has no last byte to look at. A failed fstat gives the same answer, so AppendLine
  // then writes its line without a line feed in front.
  if (::fstat(fd, &status) != 0 || status.st_size == 0) return false;
  char last = '\n';
  // Offsets start at 0, so in a file of 40 bytes the last one is read at 39. A failed read also
  // counts as not being inside a line.
  return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

}  // namespace

// The opponent is the player on the other side from own_colour, so for black it is white_name. The
// duration is cut to whole seconds, 90.9 becoming 90, and an empty engine text becomes none so
// that its key is left out.
IndexEntry EntryFor(const FinishedGame& game, const std::string& file) {
  const bool own_black = game.own_colour == sgf::Colour::kBlack;
  return IndexEntry{
      .room = game.room,
      .date = UtcText(game.started),
      .black = game.black_name,
      .white = game.white_name,
      .colour = std::string(sgf::SgfLetter(game.own_colour)),
      .opponent = own_black ? game.white_name : game.black_name,
      .result = game.result,
      .moves = static_cast<int64_t>(game.moves.size()),
      .seconds =
          std::chrono::duration_cast<std::chrono::seconds>(game.ended - game.started).count(),
      .ended = std::string(EndingName(game.ending)),
      .file = file,
      .board_size = game.board_size,
      .engine = game.engine.empty() ? std::nullopt : std::optional<std::string>(game.engine),
      .given_up_by = GivenUpByOf(game),
      .analysis = game.analysis,
  };
}

// The ordered object keeps its keys as they are inserted, so the table fixes the order of the
// required members and the optional ones follow them.
OrderedJson EntryJson(const IndexEntry& entry) {
  OrderedJson object;
  for (const auto& [key, field] : kFields) {
    // Captured by an initializer: clang 14 (the fuzz build) cannot capture a structured binding.
    std::visit([&, &key = key](auto pointer) { object[key] = entry.*pointer; }, field);
  }
  if (entry.board_size) object["board_size"] = *entry.board_size;
  if (entry.engine) object["engine"] = *entry.engine;
  if (entry.given_up_by) object["given_up_by"] = *entry.given_up_by;
  if (entry.analysis) object["analysis"] = SummaryJson(*entry.analysis);
  return object;
}

std::string IndexLine(const IndexEntry& entry) { return utils::JsonText(EntryJson(entry)) + "\n"; }

std::vector<IndexEntry> ParseIndex(std::string_view text) {
  std::vector<IndexEntry> entries;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When no line feed is left, the rest of the text is the last line. For "a\nb" the first turn
    // takes "a" and removes two characters, the second takes "b" and removes one. Each turn
    // removes at least one character, so the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    utils::Result<OrderedJson> parsed = utils::ParseOrdered(line);
    if (!parsed.ok()) continue;
    if (std::optional<IndexEntry> entry = EntryOf(*parsed)) entries.push_back(std::move(*entry));
  }
  return entries;
}

utils::Status AppendLine(const std::string& path, std::string_view line) {
  // Read as well as write: the last byte is looked at first.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return SystemError("open", path);
  // The separating line feed and the new line go out in the same WriteAll call. After a torn end
  // the file then holds the torn part as a line of its own, which ParseIndex skips, followed by
  // the new line.
  const std::string text = (EndsInsideALine(fd) ? "\n" : "") + std::string(line);
  utils::Status appended;
  if (!utils::WriteAll(fd, text)) {
    // The error text is built before close runs, while errno still belongs to the write.
    appended = SystemError("write", path);
  } else if (::fsync(fd) != 0) {
    appended = SystemError("sync", path);
  }
  // The descriptor is closed whether or not the write worked. A failed close is reported only when
  // nothing failed earlier, so the first error is the one returned.
  if (::close(fd) != 0 && appended.ok()) appended = SystemError("close", path);
  return appended;
}

}  // namespace orvex::archive
