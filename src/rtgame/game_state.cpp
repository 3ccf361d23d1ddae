/*
 * Turns the loosely typed JSON of the real-time server into plain typed values, so that field
 * names and number codes are interpreted in one place. Game information passes through an InfoMap,
 * whose getters give 0 or empty text for a missing key, and comes out as a GameState for decisions
 * or a GameInfoText for display. Event payloads are checked by shape first, and those that must be
 * complete yield none or null when they are not. Nothing is kept between calls, so a GameState is
 * a snapshot that must be read again after its map changes.
 */
#include "rtgame/game_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex::rtgame {

namespace {

// A clock field the information lacks (missing or null) is unknown; any other value is read as
// the getters read it, so that numeric text counts as its number.
bool Sent(const platform::InfoMap& info, const std::string& key) {
  return !info.Get(key).is_null();
}

// Keeps a missing field apart from a field that is 0: the plain getter would return 0 for both,
// and a clock with no periods left is not the same as an unknown one.
std::optional<int64_t> NumberAt(const platform::InfoMap& info, const std::string& key) {
  if (!Sent(info, key)) return std::nullopt;
  return info.GetInt(key);
}

// Seconds as milliseconds, within the range a clock can hold; text that reads as no number is 0,
// as the getters read it.
std::optional<std::chrono::milliseconds> SecondsAt(const platform::InfoMap& info,
                                                   const std::string& key) {
  if (!Sent(info, key)) return std::nullopt;
  constexpr double kLongest = 1e15;
  // The product is taken in floating point, so fractions of a second survive: 1.5 gives 1500 ms.
  const double ms = info.GetFloat64(key) * 1000;
  // This test has to precede the clamp, which lets NaN through, and converting NaN to an integer
  // is undefined. The clamp in turn keeps the conversion below within int64_t.
  if (std::isnan(ms)) return std::chrono::milliseconds::zero();
  return std::chrono::milliseconds(static_cast<int64_t>(std::clamp(ms, -kLongest, kLongest)));
}

// The colour's main time left and byo-yomi periods left are the fields named for it; the length
// of a period, "readSecTime", is the game's.
ClockReading OwnClock(const platform::InfoMap& info, sgf::Colour colour) {
  const bool white = colour == sgf::Colour::kWhite;
  return {.main_time_left = SecondsAt(info, white ? "whiteReadTime" : "blackReadTime"),
          .periods_left = NumberAt(info, white ? "whiteReadSecLimit" : "blackReadSecLimit"),
          .period_length = SecondsAt(info, "readSecTime")};
}

// A server coordinate truncated toward zero into the record's integer range.
int32_t Coordinate(double value) {
  if (std::isnan(value)) return 0;
  // Clamping happens before the cast because an out-of-range conversion is undefined. For example
  // 3.9 becomes 3, -1 stays -1, and 1e12 becomes 2147483647.
  const double clamped = std::clamp(std::trunc(value), double{std::numeric_limits<int32_t>::min()},
                                    double{std::numeric_limits<int32_t>::max()});
  return static_cast<int32_t>(clamped);
}

// The result points into the payload, so it is valid only while the payload lives unchanged. A
// member of another type counts as absent.
const utils::Json* ObjectMember(const utils::Message& payload, const char* key) {
  auto found = payload.find(key);
  if (found == payload.end() || !found->is_object()) return nullptr;
  return &*found;
}

sgf::Colour BlackUnlessWhite(std::optional<sgf::Colour> colour) {
  return colour.value_or(sgf::Colour::kBlack);
}

}  // namespace

sgf::Colour GameState::OwnColour() const { return BlackUnlessWhite(role); }

sgf::Colour GameState::ToMove() const { return BlackUnlessWhite(cur_color); }

GameStatus StatusOf(int64_t status) {
  // A missing status reads as 0 and a negative one also lands here, so both count as not started;
  // 4 and above fall through to kOther.
  if (status < 2) return GameStatus::kNotStarted;
  if (status == 2) return GameStatus::kPlaying;
  if (status == 3) return GameStatus::kFinished;
  return GameStatus::kOther;
}

GameState ReadGameState(const platform::InfoMap& info) {
  // Read ahead of the rest because it is used twice: as the role itself, where none is kept, and
  // to pick the clock, where none means black's.
  const std::optional<sgf::Colour> role = sgf::ColourOfServerCode(info.GetInt("role"));
  // Designated initialisers must follow the declaration order in GameState, so a new field goes at
  // the same position in both.
  return {.status = StatusOf(info.GetInt("status")),
          .role = role,
          .cur_color = sgf::ColourOfServerCode(info.GetInt("curColor")),
          .hands_count = info.GetInt("handsCount"),
          .board_size = info.GetInt("boardSize"),
          .black_read_time = info.GetInt("blackReadTime"),
          .read_sec_time = info.GetInt("readSecTime"),
          .read_sec_limit = info.GetInt("readSecLimit"),
          .white_read_time = info.GetInt("whiteReadTime"),
          .black_periods_left = info.GetInt("blackReadSecLimit"),
          .white_periods_left = info.GetInt("whiteReadSecLimit"),
          .komi = info.GetFloat64("komi"),
          .komi_given = Sent(info, "komi"),
          .result = sgf::ColourOfServerCode(info.GetInt("result")),
          .start_time = info.GetInt("startTime"),
          .own_clock = OwnClock(info, BlackUnlessWhite(role)),
          .black_is_off = info.GetInt("blackIsOff") == 1,
          .white_is_off = info.GetInt("whiteIsOff") == 1,
          .black_name = info.GetString("blackName"),
          .white_name = info.GetString("whiteName"),
          .result_desc = info.GetString("resultDesc"),
          .sgf = info.GetString("sgf")};
}

void SetColourToMove(platform::InfoMap& info, sgf::Colour colour) {
  // Stored as the server's code so that the next ReadGameState decodes it like a received value; a
  // GameState read earlier keeps its old colour.
  info.Set("curColor", sgf::ServerCode(colour));
}

GameInfoText ReadGameInfoText(const platform::InfoMap& info) {
  return {.status = StatusOf(info.GetInt("status")),
          .hall = info.GetString("hall"),
          .room = info.GetString("room"),
          .komi = info.GetString("komi"),
          .handicap = info.GetString("handicap"),
          .board_size = info.GetString("boardSize"),
          .read_sec_time = info.GetString("readSecTime"),
          .read_sec_limit = info.GetString("readSecLimit"),
          .result_desc = info.GetString("resultDesc"),
          .hands_count = info.GetString("handsCount"),
          .black_name = info.GetString("blackName"),
          .black_read_time = info.GetString("blackReadTime"),
          .black_periods_left = info.GetString("blackReadSecLimit"),
          .black_is_read_sec = info.GetInt("blackIsReadSec") == 1,
          .white_name = info.GetString("whiteName"),
          .white_read_time = info.GetString("whiteReadTime"),
          .white_periods_left = info.GetString("whiteReadSecLimit"),
          .white_is_read_sec = info.GetInt("whiteIsReadSec") == 1};
}

sgf::Stone MoveEvent::Stone() const { return {Coordinate(x), Coordinate(y), colour}; }

std::string MoveEvent::Vertex(int64_t board_size) const {
  // The size goes through the same clamp as the coordinates, so a huge value saturates instead of
  // wrapping when narrowed to 32 bits.
  return sgf::Vertex(Stone(), Coordinate(static_cast<double>(board_size)));
}

std::optional<MoveEvent> ReadMoveEvent(const utils::Message& payload) {
  const utils::Json* move = ObjectMember(payload, "move");
  if (move == nullptr) return std::nullopt;
  auto x = move->find("x");
  auto y = move->find("y");
  // The end checks come first because the iterators may be dereferenced only if found. Coordinates
  // must be real JSON numbers: the text "3" is rejected.
  if (x == move->end() || y == move->end() || !x->is_number() || !y->is_number()) {
    return std::nullopt;
  }
  // Colour and move number are read through the map's lenient getters, unlike the coordinates.
  platform::InfoMap fields;
  fields.BatchSet(*move);
  const std::optional<sgf::Colour> colour = sgf::ColourOfServerCode(fields.GetInt("c"));
  if (!colour) return std::nullopt;
  return MoveEvent{.colour = *colour,
                   .x = x->get<double>(),
                   .y = y->get<double>(),
                   .number = fields.GetInt("mcnt")};
}

std::optional<std::string> ReadWaitingRoom(const utils::Message& payload) {
  auto room = payload.find("room");
  if (room == payload.end() || !room->is_number()) return std::nullopt;
  return std::to_string(platform::IntOf(*room));
}

std::optional<double> ReadCountingRequest(const utils::Message& payload) {
  auto type = payload.find("type");
  // The type is compared as a double, so 1 and 1.0 both match; the number check before it keeps
  // text away from the conversion, which would throw.
  if (type == payload.end() || !type->is_number() || type->get<double>() != 1) return std::nullopt;
  platform::InfoMap rule;
  // Without a rule object the map stays empty and the request still yields a count, 0, rather than
  // none.
  if (const utils::Json* found = ObjectMember(payload, "rule")) rule.BatchSet(*found);
  return rule.GetFloat64("cn");
}

const utils::Json* ReadInitGameInfo(const utils::Message& payload) {
  const utils::Json* game_info = ObjectMember(payload, "game_info");
  // An empty object is folded into null, so callers need a single test.
  return game_info == nullptr || game_info->empty() ? nullptr : game_info;
}

const utils::Json* ReadScoringUpdate(const utils::Message& payload) {
  return ObjectMember(payload, "update_game");
}

std::string ReadRefusalMessage(const utils::Message& payload) {
  const auto message = payload.find("message");
  return message != payload.end() && message->is_string() ? message->get<std::string>()
                                                          : std::string();
}

ListedGame ReadListedGame(const utils::Json& entry) {
  platform::InfoMap game;
  game.BatchSet(entry);
  // The id is read as text whether the server sends it as a number or a string.
  return {.room = game.GetString("id"), .status = StatusOf(game.GetInt("status"))};
}

AccountInfo ReadAccountInfo(const utils::Message& payload) {
  platform::InfoMap account;
  account.BatchSet(payload);
  return {.name = account.GetString("user_name"), .id = account.GetString("user_id")};
}

}  // namespace orvex::rtgame
