/*
 * Turns a snapshot into the JSON texts of the status page. Small helpers each write one part of
 * the state, and StatusJson and AnalysesJson put their results together, sharing AnalysisJson so
 * that a view looks the same in both. The helpers work only on the copy they are given and take no
 * lock. A value that is absent is written as null under its usual key, so the set of keys in an
 * object does not depend on the state.
 */
#include "status/status_json.h"

#include <fmt/chrono.h>

#include <cctype>

#include "utils/json_text.h"

namespace orvex::status {

namespace {

using utils::OrderedJson;

OrderedJson TimeJson(std::optional<TimePoint> when) {
  if (!when) return nullptr;
  // Flooring, not truncating, keeps the remainder between 0 and 999 ms even for times before 1970.
  // A remainder of 7 ms is padded to ".007".
  const auto seconds = std::chrono::floor<std::chrono::seconds>(*when);
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(*when - seconds);
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z",
                     fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)), millis.count());
}

// The vertex as a person reads it: the column letter in upper case ("D4"; "pass" as it is).
std::string ShownVertex(const sgf::Stone& point, int32_t board_size) {
  std::string vertex = sgf::Vertex(point, board_size);
  // A pass has negative coordinates and keeps its lower-case name; for a point, "d4" becomes "D4".
  if (point.X < 0 || point.Y < 0) return vertex;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  vertex.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(vertex.front())));
  return vertex;
}

OrderedJson MoveJson(const sgf::Stone& move, int32_t board_size) {
  OrderedJson object;
  // A stone without a colour is written as black.
  object["colour"] = sgf::SgfLetter(move.C.value_or(sgf::Colour::kBlack));
  object["x"] = move.X;
  object["y"] = move.Y;
  object["vertex"] = ShownVertex(move, board_size);
  return object;
}

OrderedJson ClockJson(const PlayerClock& clock) {
  OrderedJson object;
  object["seconds_left"] = clock.seconds_left;
  object["periods_left"] = clock.periods_left;
  return object;
}

OrderedJson ConnectionJson(const ConnectionState& connection) {
  OrderedJson object;
  object["connected"] = connection.connected;
  object["since"] = TimeJson(connection.since);
  object["reconnects"] = connection.reconnects;
  return object;
}

// How long the account has been logged out; null while it is logged in.
OrderedJson LoginJson(const LoginState& login, TimePoint now) {
  // Being logged out is not enough: without a time there is nothing to measure from, so both
  // fields below stay null and `since` is not dereferenced while empty.
  const bool out = !login.logged_in && login.since;
  OrderedJson object;
  object["logged_in"] = login.logged_in;
  object["logged_out_since"] = out ? TimeJson(login.since) : OrderedJson(nullptr);
  // Fractional seconds: logged out at 20:31:00 and read at 20:31:02.5 gives 2.5.
  object["logged_out_seconds"] =
      out ? OrderedJson(std::chrono::duration<double>(now - *login.since).count())
          : OrderedJson(nullptr);
  return object;
}

OrderedJson AccountJson(const AccountState& account) {
  OrderedJson object;
  object["name"] = account.name;
  object["mode"] = account.mode;
  return object;
}

OrderedJson PlaceJson(const PlaceState& place) {
  OrderedJson object;
  object["where"] = place.in_room ? "room" : "lobby";
  object["room"] = place.room;
  return object;
}

OrderedJson ThinkingSeconds(const LiveGame& game, TimePoint now) {
  if (!game.engine_thinking_since) return nullptr;
  // Measured against the caller's `now`, not a fresh clock reading, so it agrees with the "now" of
  // the same document.
  return std::chrono::duration<double>(now - *game.engine_thinking_since).count();
}

OrderedJson AnalysisJson(const std::optional<EngineView>& view) {
  if (!view) return nullptr;
  OrderedJson object;
  object["move_number"] = view->move_number;
  object["move"] = view->move;
  object["win_rate"] = view->win_rate;
  // Both branches are wrapped because a double and nullptr have no common type for the conditional
  // operator.
  object["score_lead"] = view->score_lead ? OrderedJson(*view->score_lead) : OrderedJson(nullptr);
  object["visits"] = view->visits;
  object["pv"] = view->pv;
  return object;
}

OrderedJson GameJson(const std::optional<LiveGame>& game, TimePoint now) {
  if (!game) return nullptr;
  OrderedJson moves = OrderedJson::array();
  for (const sgf::Stone& move : game->moves) moves.push_back(MoveJson(move, game->board_size));
  OrderedJson object;
  object["room"] = game->room;
  object["colour"] = sgf::SgfLetter(game->own_colour);
  object["black"] = game->black_name;
  object["white"] = game->white_name;
  object["board_size"] = game->board_size;
  object["komi"] = game->komi;
  // The local array is given away here, so "last_move" below is built again from the game's own
  // list.
  object["moves"] = std::move(moves);
  object["position"] = game->position;
  // The check for an empty list must come first, since back() on an empty vector is undefined.
  object["last_move"] =
      game->moves.empty() ? OrderedJson(nullptr) : MoveJson(game->moves.back(), game->board_size);
  object["to_move"] = sgf::SgfLetter(game->to_move);
  object["clocks"] = {{"black", ClockJson(game->black_clock)},
                      {"white", ClockJson(game->white_clock)}};
  object["engine_thinking_since"] = TimeJson(game->engine_thinking_since);
  object["engine_thinking_seconds"] = ThinkingSeconds(*game, now);
  object["analysis"] = AnalysisJson(game->analysis);
  return object;
}

OrderedJson EngineJson(const EngineState& engine) {
  OrderedJson object;
  object["command_line"] = engine.command_line;
  object["pid"] = engine.pid;
  object["started"] = TimeJson(engine.started);
  object["restarts"] = engine.restarts;
  object["deadlines_missed"] = engine.deadlines_missed;
  object["last_answer"] = TimeJson(engine.last_answer);
  return object;
}

OrderedJson CountersJson(const Counters& counters) {
  OrderedJson object;
  object["games"] = counters.games;
  object["wins"] = counters.wins;
  object["losses"] = counters.losses;
  // The index is the enum's value, not the position in kEndings, so a new ending must be added to
  // kEndings and also fit the size of Counters::endings. Its name becomes a key beside "games" and
  // "wins" and must not equal one of them, or it would overwrite that count.
  for (archive::Ending ending : kEndings) {
    object[std::string(archive::EndingName(ending))] =
        counters.endings[static_cast<size_t>(ending)];
  }
  object["disconnects"] = counters.disconnects;
  return object;
}

}  // namespace

// The thinking histogram, the watchdog endings and the policy resignations are not written here.
// The same `now` goes to each helper that measures a duration.
std::string StatusJson(const Snapshot& snapshot, TimePoint now) {
  OrderedJson document;
  document["now"] = TimeJson(now);
  document["started"] = TimeJson(snapshot.started);
  document["connection"] = ConnectionJson(snapshot.connection);
  document["login"] = LoginJson(snapshot.login, now);
  document["account"] = AccountJson(snapshot.account);
  document["place"] = PlaceJson(snapshot.place);
  document["game"] = GameJson(snapshot.game, now);
  document["engine"] = EngineJson(snapshot.engine);
  document["counters"] = CountersJson(snapshot.counters);
  document["log"] = snapshot.log;
  return utils::JsonText(document);
}

std::string AnalysesJson(const Snapshot& snapshot) {
  OrderedJson document;
  // Made an array explicitly so that a game without views, or no game, gives [] and not null.
  OrderedJson analyses = OrderedJson::array();
  document["room"] = snapshot.game ? OrderedJson(snapshot.game->room) : OrderedJson(nullptr);
  for (const EngineView& view : snapshot.game_analyses) analyses.push_back(AnalysisJson(view));
  document["analyses"] = std::move(analyses);
  return utils::JsonText(document);
}

}  // namespace orvex::status
