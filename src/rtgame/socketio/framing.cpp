/*
 * Turns WebSocket text frames into packets and back, and splits a connection URL into the parts
 * needed to dial. An incoming frame loses its Engine.IO type digit in DecodePacket, then its
 * Socket.IO digit, and an event is finally split into acknowledgement number, name and payload.
 * The payload stays raw JSON text until the client picks a payload decoder to match the registered
 * handler. Failures therefore have two weights: an invalid packet makes the client close the
 * connection, while a payload that does not decode only drops its event. No state is kept between
 * calls.
 */
#include "rtgame/socketio/framing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "utils/json_text.h"

namespace orvex::socketio {

namespace {

Packet Kind(PacketKind kind) {
  Packet packet;
  packet.kind = kind;
  return packet;
}

// The cast matters because std::isdigit is undefined for negative values, which bytes of non-ASCII
// text can be where char is signed.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Index just past the JSON string that starts `text`, or npos when `text` does not start with a
// complete one.
size_t EndOfJsonString(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string_view::npos;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so the middle quote in "a\"b" does not end the string. A
      // trailing backslash moves i past the end and yields npos.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// A timing of the open packet; a missing, fractional, non-positive or absurdly large one counts
// as not given.
std::optional<std::chrono::milliseconds> PositiveMilliseconds(const utils::Json& open,
                                                              const char* key) {
  constexpr double kLongest = 24.0 * 3600 * 1000;
  auto found = open.find(key);
  if (found == open.end() || !found->is_number()) return std::nullopt;
  const double ms = found->get<double>();
  // The negated range test also rejects NaN, and it keeps the cast below within int64_t. 25000
  // passes; 0.5 and 1500.5 do not.
  if (!(ms >= 1 && ms <= kLongest) || ms != std::trunc(ms)) return std::nullopt;
  return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

Packet DecodeOpen(std::string_view handshake) {
  auto parsed = utils::ParseDynamic(handshake);
  if (!parsed.ok() || !parsed->is_object()) return Kind(PacketKind::kInvalid);
  // Only the session id is mandatory: without it the packet is invalid, whereas unusable timings
  // are merely left unset.
  auto sid = parsed->find("sid");
  if (sid == parsed->end() || !sid->is_string()) return Kind(PacketKind::kInvalid);
  Packet packet = Kind(PacketKind::kOpen);
  packet.sid = sid->get<std::string>();
  packet.ping_interval = PositiveMilliseconds(*parsed, "pingInterval");
  packet.ping_timeout = PositiveMilliseconds(*parsed, "pingTimeout");
  return packet;
}

// `text` follows the "42": an optional acknowledgement number, then the JSON array.
Packet DecodeEvent(std::string_view text) {
  // For 7["chat",{"a":1}] the digits give ack 7, the brackets are stripped, name_end is 6 and the
  // payload becomes {"a":1}.
  Packet packet = Kind(PacketKind::kEvent);
  size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  if (digits > 0) {
    uint64_t ack = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + digits, ack);
    // With only digits in the range, the one possible error is a number too large for uint64_t.
    if (error != std::errc()) return Kind(PacketKind::kInvalid);
    packet.ack = ack;
  }
  std::string_view array = text.substr(digits);
  // The size test must come first: front() and back() need a non-empty view.
  if (array.size() < 2 || array.front() != '[' || array.back() != ']') {
    return Kind(PacketKind::kInvalid);
  }
  std::string_view elements = array.substr(1, array.size() - 2);
  size_t name_end = EndOfJsonString(elements);
  if (name_end == std::string_view::npos) return Kind(PacketKind::kInvalid);
  // Parsing the name as JSON resolves its escapes, so it compares equal to the plain name a
  // handler was registered under.
  auto name = utils::ParseDynamic(elements.substr(0, name_end));
  if (!name.ok()) return Kind(PacketKind::kInvalid);
  packet.event = name->get<std::string>();

  std::string_view rest = elements.substr(name_end);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) {
    rest.remove_prefix(1);
  }
  // An event with a name alone, such as ["chat"], is valid and leaves the payload empty.
  if (rest.empty()) return packet;
  if (rest.front() != ',') return Kind(PacketKind::kInvalid);
  // Everything after the first comma is kept unparsed, further arguments included.
  packet.payload = std::string(rest.substr(1));
  return packet;
}

// `text` follows the Engine.IO message type "4": one Socket.IO packet.
Packet DecodeSocketIo(std::string_view text) {
  if (text.empty()) return Kind(PacketKind::kInvalid);
  switch (text.front()) {
    case '2':
      return DecodeEvent(text.substr(1));
    case '0':  // namespace connected: the server sends it by itself
    case '1':  // namespace disconnected: the socket closing ends the connection
    case '3':  // acknowledgement: this client never asks for one
    case '4':  // namespace error
    case '5':  // binary event: its attachments arrive as binary frames, which close
    case '6':  // binary acknowledgement
      return Kind(PacketKind::kIgnored);
    default:
      return Kind(PacketKind::kInvalid);
  }
}

}  // namespace

Packet DecodePacket(std::string_view frame) {
  // Must precede substr(1), which throws on an empty view.
  if (frame.empty()) return Kind(PacketKind::kInvalid);
  std::string_view rest = frame.substr(1);
  switch (frame.front()) {
    case '0':
      return DecodeOpen(rest);
    case '2': {
      Packet packet = Kind(PacketKind::kPing);
      // The client echoes this data in its pong, so "2probe" is answered with "3probe".
      packet.data = std::string(rest);
      return packet;
    }
    case '4':
      return DecodeSocketIo(rest);
    case '3':
      return Kind(PacketKind::kPong);
    case '1':  // close: the socket closing ends the connection
    case '5':  // upgrade
    case '6':  // noop
      return Kind(PacketKind::kIgnored);
    default:
      return Kind(PacketKind::kInvalid);
  }
}

std::string EncodePong(std::string_view data) { return "3" + std::string(data); }

std::string EncodeEvent(std::string_view event, const utils::Message& payload) {
  // No acknowledgement number is written, so the server is not asked for a reply. Quoting the name
  // keeps quotes inside it from breaking the array.
  return "42[" + utils::JsonQuote(event) + "," + utils::JsonText(payload) + "]";
}

std::optional<utils::Message> DecodeMessagePayload(std::string_view payload) {
  auto parsed = utils::ParseDynamic(payload);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  return std::move(parsed).value();
}

std::optional<Texts> DecodeTextsPayload(std::string_view payload) {
  auto parsed = utils::ParseDynamic(payload);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  Texts texts;
  for (const auto& [key, value] : parsed->items()) {
    if (value.is_string()) {
      texts[key] = value.get<std::string>();
    } else if (value.is_null()) {
      texts[key] = "";
    } else {
      return std::nullopt;
    }
  }
  return texts;
}

std::string ConnectionUrl(std::string_view host, int port) {
  return fmt::format("ws://{}:{}/socket.io/?EIO=3&transport=websocket", host, port);
}

utils::Result<WsUrl> ParseWsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "ws://";
  auto invalid = [&] { return utils::Error{"socket.io: not a ws:// URL: " + std::string(url)}; };
  if (!url.starts_with(kScheme)) return invalid();
  std::string_view rest = url.substr(kScheme.size());
  // Without a slash or question mark, npos is clamped to the length and the whole rest is the
  // authority.
  size_t target_start = std::min(rest.find_first_of("/?"), rest.size());
  std::string_view authority = rest.substr(0, target_start);
  WsUrl parts;
  parts.target = std::string(rest.substr(target_start));
  if (parts.target.empty() || parts.target.front() == '?') parts.target.insert(0, "/");
  size_t colon = authority.rfind(':');
  parts.host = std::string(authority.substr(0, colon));
  parts.port = colon == std::string_view::npos ? "80" : std::string(authority.substr(colon + 1));
  // Emptiness needs its own test because all_of is true for an empty range.
  bool port_is_number =
      !parts.port.empty() && std::all_of(parts.port.begin(), parts.port.end(), IsDigit);
  if (parts.host.empty() || !port_is_number) return invalid();
  return parts;
}

}  // namespace orvex::socketio
