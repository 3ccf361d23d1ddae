#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtgame/socketio/connection.h"
#include "utils/json_text.h"

namespace orvex::socketio {

/// Engine.IO (revision 3) and Socket.IO packet text, default namespace only. Pure functions: no
/// I/O, no state.

/// What one incoming text frame holds, as far as the client acts on it.
enum class PacketKind {
  kOpen,     // "0{...}": the session is open; `sid` and the server's ping timings
  kPing,     // "2": the server pings; answer with EncodePong(data)
  kPong,     // "3": the server's answer to the client's ping
  kEvent,    // "42[...]" or "42<ack>[...]": `event`, `payload`, and `ack` when one is asked for
  kIgnored,  // a packet that needs no action: pong, close, noop, namespace connect, ack, ...
  kInvalid,  // empty or not decodable: the connection must be closed
};

struct Packet {
  PacketKind kind = PacketKind::kInvalid;
  std::string sid;
  /// From the open packet: how often the server wants a ping, and how long after that it waits
  /// for one (also how long the client should wait for its answer). Absent when not given as
  /// positive whole milliseconds.
  std::optional<std::chrono::milliseconds> ping_interval;
  std::optional<std::chrono::milliseconds> ping_timeout;
  std::string event;
  /// The text between the comma after the event name and the closing bracket; empty when the
  /// array holds only the name.
  std::string payload;
  std::optional<uint64_t> ack;
  /// Whatever followed a ping's type digit, echoed in the pong.
  std::string data;

  bool operator==(const Packet&) const = default;
};

/// Decodes one text frame.
Packet DecodePacket(std::string_view frame);

/// The client's ping, sent at every ping interval.
inline constexpr char kPingFrame[] = "2";

/// The answer to a server ping carrying `data`.
std::string EncodePong(std::string_view data);

/// An event frame: 42[<event>,<payload>], the payload's members in ascending order of key.
std::string EncodeEvent(std::string_view event, const utils::Message& payload);

/// Decodes an event payload for a handler of objects; nullopt when it is not exactly one JSON
/// object.
std::optional<utils::Message> DecodeMessagePayload(std::string_view payload);

/// Decodes an event payload for a handler of texts; nullopt when it is not exactly one JSON
/// object whose members are all texts or null (null reads as empty text).
std::optional<Texts> DecodeTextsPayload(std::string_view payload);

/// "ws://<host>:<port>/socket.io/?EIO=3&transport=websocket".
std::string ConnectionUrl(std::string_view host, int port);

/// The parts of a "ws://host:port/target" URL that a dial needs.
struct WsUrl {
  std::string host;
  std::string port;
  std::string target;

  bool operator==(const WsUrl&) const = default;
};

/// Splits a "ws://" URL; the port defaults to 80 and the target to "/".
utils::Result<WsUrl> ParseWsUrl(std::string_view url);

}  // namespace orvex::socketio
