/*
 * Checks the Socket.IO text framing and the queue of frames waiting to be sent, as plain values
 * and without opening a connection. Small builders make the packet that a frame should decode to,
 * and the decode table compares whole packets, so a field filled by mistake fails just as a wrong
 * kind does. The other framing tests compare encoded events, pongs, URLs and payloads with exact
 * text or values. The queue tests push and take on one thread with a queue of their own, which
 * makes the limits and the order exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtgame/socketio/framing.h"
#include "rtgame/socketio/outgoing_queue.h"

namespace orvex::socketio {
namespace {

// An interval left as nullopt stays unset in the packet, which is how the table says that the
// server's value was absent or unusable.
Packet Open(std::string sid, std::optional<int64_t> ping_interval_ms = std::nullopt,
            std::optional<int64_t> ping_timeout_ms = std::nullopt) {
  Packet packet;
  packet.kind = PacketKind::kOpen;
  packet.sid = std::move(sid);
  if (ping_interval_ms) packet.ping_interval = std::chrono::milliseconds(*ping_interval_ms);
  if (ping_timeout_ms) packet.ping_timeout = std::chrono::milliseconds(*ping_timeout_ms);
  return packet;
}

Packet Ping(std::string data) {
  Packet packet;
  packet.kind = PacketKind::kPing;
  packet.data = std::move(data);
  return packet;
}

// The payload is the raw text after the event name, not parsed JSON. An ack of 0 is a real id and
// differs from nullopt, which means that the frame carried none.
Packet Event(std::string event, std::string payload, std::optional<uint64_t> ack = std::nullopt) {
  Packet packet;
  packet.kind = PacketKind::kEvent;
  packet.event = std::move(event);
  packet.payload = std::move(payload);
  packet.ack = ack;
  return packet;
}

// All fields but the kind keep their defaults, so comparing with this also shows that an ignored
// or invalid frame leaves no half-read data behind.
Packet Of(PacketKind kind) {
  Packet packet;
  packet.kind = kind;
  return packet;
}

struct DecodeCase {
  std::string frame;
  Packet expected;
};

TEST(SocketIoFraming, DecodesEveryPacketTheServerMaySend) {
  // In 425["init",{}] the 4 marks a message, the 2 an event and the 5 is the ack id. A bad ping
  // interval (0, -5, 2.5, a string, 1e300) is left unset while the packet stays valid, but a
  // missing or non-string sid makes the whole open packet invalid. Several arguments stay together
  // as one payload, as in {},{}, and a bracket inside a string does not end the array.
  const DecodeCase cases[] = {
      {R"(0{"sid":"Ab-1","upgrades":[],"pingInterval":25000,"pingTimeout":20000})",
       Open("Ab-1", 25000, 20000)},
      {R"(0{"sid":"Ab-1"})", Open("Ab-1")},
      {R"(0{"sid":"Ab-1","pingInterval":0,"pingTimeout":-5})", Open("Ab-1")},
      {R"(0{"sid":"Ab-1","pingInterval":2.5,"pingTimeout":"20000"})", Open("Ab-1")},
      {R"(0{"sid":"Ab-1","pingInterval":1e300,"pingTimeout":1})", Open("Ab-1", std::nullopt, 1)},
      {"0", Of(PacketKind::kInvalid)},
      {"0{}", Of(PacketKind::kInvalid)},
      {R"(0{"sid":5})", Of(PacketKind::kInvalid)},
      {"0{not json", Of(PacketKind::kInvalid)},
      {"2", Ping("")},
      {"2probe", Ping("probe")},
      {"1", Of(PacketKind::kIgnored)},
      {"3", Of(PacketKind::kPong)},
      {"5", Of(PacketKind::kIgnored)},
      {"6", Of(PacketKind::kIgnored)},
      {"40", Of(PacketKind::kIgnored)},
      {"41", Of(PacketKind::kIgnored)},
      {"4312[{}]", Of(PacketKind::kIgnored)},
      {"44\"refused\"", Of(PacketKind::kIgnored)},
      {R"(42["move",{"move":{"x":3,"y":15,"c":1}}])",
       Event("move", R"({"move":{"x":3,"y":15,"c":1}})")},
      {R"(42["gg_undo"])", Event("gg_undo", "")},
      {R"(42["gg_undo",])", Event("gg_undo", "")},
      {R"(42["draw",{},{}])", Event("draw", "{},{}")},
      {R"(42["notice","]"])", Event("notice", R"("]")")},
      {R"(42["a\"b\u00e9",{}])", Event("a\"b\xc3\xa9", "{}")},
      {R"(425["init",{}])", Event("init", "{}", 5)},
      {R"(420["init"])", Event("init", "", 0)},
      {"", Of(PacketKind::kInvalid)},
      {"4", Of(PacketKind::kInvalid)},
      {"7", Of(PacketKind::kInvalid)},
      {"x", Of(PacketKind::kInvalid)},
      {"49", Of(PacketKind::kInvalid)},
      {"42", Of(PacketKind::kInvalid)},
      {"42{}", Of(PacketKind::kInvalid)},
      {"42[]", Of(PacketKind::kInvalid)},
      {"42[5,{}]", Of(PacketKind::kInvalid)},
      {R"(42["init",{})", Of(PacketKind::kInvalid)},
      {R"(42["init)", Of(PacketKind::kInvalid)},
      {R"(42["init" {}])", Of(PacketKind::kInvalid)},
      {R"(42/admin,["init",{}])", Of(PacketKind::kInvalid)},
      {R"(4299999999999999999999["init",{}])", Of(PacketKind::kInvalid)},
  };
  for (const auto& [frame, expected] : cases) {
    SCOPED_TRACE(frame);
    Packet decoded = DecodePacket(frame);
    // Comparing the kinds as integers first makes a failure show two readable numbers before the
    // whole packets are compared.
    EXPECT_EQ(static_cast<int>(decoded.kind), static_cast<int>(expected.kind));
    EXPECT_EQ(decoded, expected);
  }
}

TEST(SocketIoFraming, EncodesEventsWithMembersInAscendingOrder) {
  utils::Message ready = {{"user_id", 815}, {"room", "0"}, {"platform", 4}, {"hall", "1"}};
  EXPECT_EQ(EncodeEvent("ready", ready),
            R"(42["ready",{"hall":"1","platform":4,"room":"0","user_id":815}])");

  // Nested members are sorted too, giving c, mcnt, x, y. Whole doubles lose their fraction, so
  // 15.0 is written as 15, while the string "-1" keeps its quotes.
  utils::Message move = {{"move", {{"y", 15.0}, {"x", 3.0}, {"mcnt", 12}, {"c", "-1"}}}};
  EXPECT_EQ(EncodeEvent("gen_move", move),
            R"(42["gen_move",{"move":{"c":"-1","mcnt":12,"x":3,"y":15}}])");

  EXPECT_EQ(EncodeEvent("chat", {{"content", "a<b \"q\""}}),
            R"(42["chat",{"content":"a\u003cb \"q\""}])");
  EXPECT_EQ(EncodeEvent("odd\"name", utils::Message::object()), R"(42["odd\"name",{}])");
}

TEST(SocketIoFraming, EncodesPongsAndTheConnectionUrl) {
  EXPECT_EQ(std::string(kPingFrame), "2");
  // A pong repeats the data of the ping it answers: "2probe" decodes to the data "probe", which
  // goes back as "3probe".
  EXPECT_EQ(EncodePong(""), "3");
  EXPECT_EQ(EncodePong("probe"), "3probe");
  EXPECT_EQ(ConnectionUrl("play.example", 8080),
            "ws://play.example:8080/socket.io/?EIO=3&transport=websocket");
}

TEST(SocketIoFraming, DecodesObjectPayloadsWithNumbersAsDoubles) {
  // Even 1234, written without a fraction, must come back as a floating-point value, so callers
  // read numbers of either form in one way.
  auto decoded = DecodeMessagePayload(R"({"room":1234,"game_info":{"size":19},"ok":true})");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE((*decoded)["room"].is_number_float());
  EXPECT_EQ((*decoded)["room"].get<double>(), 1234.0);
  EXPECT_EQ((*decoded)["game_info"]["size"].get<double>(), 19.0);
  EXPECT_EQ((*decoded)["ok"], true);
  EXPECT_TRUE(DecodeMessagePayload(" {} ").has_value());

  // Exactly one object is accepted, with blanks allowed around it. The text {},{} is what an event
  // with two arguments leaves as its payload, so such an event is refused here.
  for (const char* unfit : {"", "{},{}", "[1]", "\"text\"", "7", "null", "{"}) {
    SCOPED_TRACE(unfit);
    EXPECT_FALSE(DecodeMessagePayload(unfit).has_value());
  }
}

TEST(SocketIoFraming, DecodesTextPayloadsAndDropsAnyOtherMember) {
  // A null member is kept as empty text, not left out.
  auto notice = DecodeTextsPayload(R"({"type":"invite","invite_id":"77","note":null})");
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(*notice, (Texts{{"type", "invite"}, {"invite_id", "77"}, {"note", ""}}));

  // One member that is neither a string nor null refuses the whole payload: with invite_id as the
  // number 77, the valid type is not returned either.
  for (const char* unfit :
       {R"({"type":"invite","invite_id":77})", R"({"x":true})", R"({"x":false})", R"({"x":{}})",
        R"({"x":["a"]})", R"({"x":1.5})", "", "[]", R"({"a":"b"},{})"}) {
    SCOPED_TRACE(unfit);
    EXPECT_FALSE(DecodeTextsPayload(unfit).has_value());
  }
}

TEST(SocketIoFraming, SplitsWsUrls) {
  struct Case {
    std::string url;
    WsUrl expected;
  };
  // Without a port the result is 80, and without a path it is "/". A query that follows the host
  // directly gets that slash put before it, so ?x=1 becomes /?x=1.
  const Case cases[] = {
      {ConnectionUrl("127.0.0.1", 18081),
       {"127.0.0.1", "18081", "/socket.io/?EIO=3&transport=websocket"}},
      {"ws://host", {"host", "80", "/"}},
      {"ws://host:99?x=1", {"host", "99", "/?x=1"}},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    auto parts = ParseWsUrl(url);
    ASSERT_TRUE(parts.ok()) << parts.error().text;
    EXPECT_EQ(*parts, expected);
  }
  for (const char* bad :
       {"http://host:80/", "wss://host/", "ws://", "ws://:80/", "ws://host:x/", "ws://host:/"}) {
    SCOPED_TRACE(bad);
    auto parts = ParseWsUrl(bad);
    ASSERT_FALSE(parts.ok());
    EXPECT_EQ(parts.error().text, std::string("socket.io: not a ws:// URL: ") + bad);
  }
}

TEST(OutgoingQueue, RefusesFramesOnceFiveHundredWait) {
  OutgoingQueue queue;
  // Frames 0 to 499 fit; the next push is the first to be refused.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(queue.Push(std::to_string(i)).ok()) << i;
  utils::Status refused = queue.Push("lost");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "socket.io: outgoing queue full");
}

TEST(OutgoingQueue, TellsTheWriterToCloseWhenMoreThan498StillWait) {
  OutgoingQueue full;
  // Taking one of 500 would leave 499 waiting, more than 498, so the writer is told to close. With
  // 499 pushed, as below, 498 are left and the frame is handed out.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(full.Push(std::to_string(i)).ok());
  EXPECT_EQ(full.Take().outcome, OutgoingQueue::Outcome::kOverflow);

  OutgoingQueue nearly_full;
  for (int i = 0; i < 499; ++i) ASSERT_TRUE(nearly_full.Push(std::to_string(i)).ok());
  OutgoingQueue::Taken first = nearly_full.Take();
  EXPECT_EQ(first.outcome, OutgoingQueue::Outcome::kFrame);
  EXPECT_EQ(first.frame, "0");
  EXPECT_EQ(nearly_full.Take().frame, "1");
}

TEST(OutgoingQueue, HandsFramesOutInOrderAndRefusesAllOnceClosed) {
  OutgoingQueue queue;
  EXPECT_EQ(queue.Take().outcome, OutgoingQueue::Outcome::kEmpty);
  ASSERT_TRUE(queue.Push("2").ok());
  ASSERT_TRUE(queue.Push("42[\"ready\",{}]").ok());
  EXPECT_EQ(queue.Take().frame, "2");
  // One frame still waits at this point. Closing drops it, so the next Take finds nothing, and
  // later pushes fail with the reason "connection closed" instead of "queue full".
  queue.Close();
  EXPECT_EQ(queue.Take().outcome, OutgoingQueue::Outcome::kEmpty);
  utils::Status refused = queue.Push("3");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "socket.io: connection closed");
}

}  // namespace
}  // namespace orvex::socketio
