// The Engine.IO / Socket.IO frame decoder and both payload decoders on any frame.
//
// What must hold besides surviving: an event re-encoded from what was decoded decodes to the same
// name and payload, as texts too when the payload reads as texts; a payload that reads as texts
// also reads as an object; the answer to a ping is a frame the decoder ignores.

#include <optional>

#include "fuzz_target.h"
#include "rtgame/socketio/framing.h"

namespace orvex::fuzz {

namespace {

using socketio::Packet;
using socketio::PacketKind;

void CheckEvent(const Packet& event) {
  const std::optional<utils::Message> message = socketio::DecodeMessagePayload(event.payload);
  const std::optional<socketio::Texts> texts = socketio::DecodeTextsPayload(event.payload);
  Require(!texts || message, "a payload of texts is an object");
  if (!message) return;
  const Packet again = socketio::DecodePacket(socketio::EncodeEvent(event.event, *message));
  Require(again.kind == PacketKind::kEvent && again.event == event.event,
          "an encoded event keeps its name");
  Require(socketio::DecodeMessagePayload(again.payload) == message,
          "an encoded event keeps its payload");
  Require(socketio::DecodeTextsPayload(again.payload) == texts, "an encoded event keeps its texts");
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  const Packet packet = socketio::DecodePacket(input);
  if (packet.kind == PacketKind::kPing) {
    Require(socketio::DecodePacket(socketio::EncodePong(packet.data)).kind == PacketKind::kPong,
            "a pong reads back as a pong");
  }
  if (packet.kind == PacketKind::kEvent) CheckEvent(packet);
}

}  // namespace orvex::fuzz
