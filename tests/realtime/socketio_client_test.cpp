/*
 * Runs the Socket.IO client against a real server in a child process and checks both ends of the
 * link. Handlers registered before Start() write what they saw into a shared Recorder, while the
 * server's log tells which raw frames arrived and whether the connection closed. A test dials,
 * registers handlers, starts the client, waits for "connection", and then provokes one situation
 * through the server's control interface. Handlers and log entries come from other threads, so the
 * tests wait for an entry or destroy the client, which joins its handlers, before they compare.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "rtgame/socketio/client.h"
#include "rtgame/socketio/framing.h"
#include "socketio_test_server.h"
#include "support/threads.h"
#include "utils/json_text.h"
#include "utils/log.h"

namespace orvex::socketio {
namespace {

using orvex::testing::PingTimings;
using orvex::testing::SocketIoTestServer;
using orvex::testing::ThreadCount;
using orvex::testing::ThreadsNamed;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// What the handlers saw, in the order they saw it.
class Recorder {
 public:
  // Called from handler threads while the test thread reads or waits, hence the lock around each
  // access to the entries.
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

  std::vector<std::string> Entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

  int Count(const std::string& entry) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(entries_.begin(), entries_.end(), entry));
  }

  // Waits (at most ten seconds) until `entry` has been seen `times` times.
  bool WaitFor(const std::string& entry, int times = 1) {
    // The whole history is counted, so an entry that came before the call satisfies the wait at
    // once. To wait for a new one, take Count() first and pass that number plus one.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::count(entries_.begin(), entries_.end(), entry) >= times;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

// Every log entry written while it exists.
class LogCapture {
 public:
  LogCapture() {
    // The callback holds `this`, so the channel must be redirected away before the object goes,
    // which the destructor does. A copy would reset the channel while the first object still
    // relied on it.
    utils::LogChannel().Redirect([this](std::string_view entry) {
      std::lock_guard lock(mutex_);
      text_ += entry;
    });
  }
  ~LogCapture() { utils::LogChannel().Redirect({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

class SocketIoClientTest : public ::testing::Test {
 protected:
  // Gives each test a server with the default timings. A test that needs others calls StartServer
  // again; assigning the new server destroys the first one and ends its process.
  void SetUp() override { StartServer({}); }

  void StartServer(PingTimings timings) {
    server_ = SocketIoTestServer::Start(timings);
    ASSERT_NE(server_, nullptr);
  }

  // Dials the server and registers the two raised events; the caller registers the rest and
  // starts the client.
  std::unique_ptr<Client> Dial(Options options = {}) {
    auto client = Client::Dial(server_->Url(), options);
    // A fatal assertion cannot be used in a function that returns a value, so a failed dial is
    // recorded here and reported as nullptr, which the caller has to check.
    EXPECT_TRUE(client.ok()) << client.error().text;
    if (!client.ok()) return nullptr;
    (*client)->On(kConnectionEvent, [this](std::stop_token) { events_.Add("connection"); });
    (*client)->On(kDisconnectionEvent, [this](std::stop_token) { events_.Add("disconnection"); });
    return std::move(client).value();
  }

  // Dials, starts, and waits for the server to open the session; the newest connection's number.
  int Connect(Client& client) {
    // Counted before Start(), so that a test which connects repeatedly waits for the new session
    // and not an old one. With one "connection" already recorded it waits for the second, and the
    // server's count, now 2, is also the newest connection's number.
    int before = events_.Count("connection");
    client.Start();
    EXPECT_TRUE(events_.WaitFor("connection", before + 1));
    return server_->Connections();
  }

  void RecordMessages(Client& client, const std::vector<std::string>& events) {
    for (const auto& event : events) {
      // `event` is captured by value because the handler runs long after the loop variable is
      // gone. An entry reads like "move {}": the name, a space and the payload as JSON text.
      client.OnMessage(event, [this, event](std::stop_token, const utils::Message& message) {
        events_.Add(event + " " + utils::JsonText(message));
      });
    }
  }

  bool ServerSees(int conn, const std::string& frame) {
    // Polls because a frame reaches the server some time after Emit has returned. The comparison
    // takes in the whole raw frame, so the packet digits and the order of the keys count too.
    return server_->WaitFor([&](const utils::Json&) {
      auto frames = server_->Frames(conn);
      return std::find(frames.begin(), frames.end(), frame) != frames.end();
    });
  }

  bool ServerClosed(int conn) {
    return server_->WaitFor([&](const utils::Json&) { return server_->Closed(conn); });
  }

  // Clients are local to the test bodies and are destroyed before these members, so a handler that
  // captured the fixture does not outlive the recorder it writes to.
  std::unique_ptr<SocketIoTestServer> server_;
  Recorder events_;
  LogCapture log_;
};

TEST_F(SocketIoClientTest, PingsAtItsIntervalAndNeverSendsNamespaceConnect) {
  Options options;
  options.ping_interval = std::chrono::milliseconds(50);
  auto client = Dial(options);
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);

  EXPECT_EQ(client->Id(), server_->Sid(conn));
  EXPECT_FALSE(client->Id().empty());
  // "2" is an Engine.IO ping. Four of them take about 200 ms at this client's 50 ms, but 100 s at
  // the server's default interval of 25 s, well past the ten-second wait. Requiring that each
  // frame be "2" also rules out a namespace connect, which would show up as "40".
  ASSERT_TRUE(server_->WaitFor([&](const utils::Json&) {
    auto frames = server_->Frames(conn);
    return std::count(frames.begin(), frames.end(), "2") >= 4;
  }));
  // Every pong "3" the server answered was ignored, so the connection is still open.
  EXPECT_THAT(server_->Frames(conn), Each(Eq("2")));
  EXPECT_FALSE(server_->Closed(conn));
  EXPECT_EQ(events_.Count("disconnection"), 0);
}

TEST_F(SocketIoClientTest, PingsAsOftenAsTheServerAsksWhenThatIsMoreOftenThanItsOwnInterval) {
  StartServer({.interval = std::chrono::milliseconds(100), .timeout = std::chrono::seconds(5)});
  auto client = Dial();  // its own interval is 30 s
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);

  // At the client's own 30 s not even the first ping would arrive within the ten-second wait, so
  // four pings prove that the server's 100 ms was used.
  ASSERT_TRUE(server_->WaitFor([&](const utils::Json&) {
    auto frames = server_->Frames(conn);
    return std::count(frames.begin(), frames.end(), "2") >= 4;
  }));
  EXPECT_FALSE(server_->Closed(conn));
  EXPECT_EQ(events_.Count("disconnection"), 0);
}

TEST_F(SocketIoClientTest, ClosesWhenThePingIsNotAnsweredWithinTheServersPingTimeout) {
  // The client pings far more often than the server asks, so it misses the answer well before
  // the server misses the next ping.
  StartServer({.interval = std::chrono::seconds(2), .timeout = std::chrono::milliseconds(300)});
  Options options;
  options.ping_interval = std::chrono::milliseconds(100);
  auto client = Dial(options);
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);
  // Makes sure pinging is under way before the stall, so that the loss reported below is about an
  // answer and not about a ping that was never sent.
  ASSERT_TRUE(ServerSees(conn, "2"));
  EXPECT_EQ(events_.Count("disconnection"), 0);

  ASSERT_TRUE(server_->Stall());  // it reads the pings no more, and so answers none
  ASSERT_TRUE(events_.WaitFor("disconnection"));
  EXPECT_THAT(log_.Text(), HasSubstr("real-time link lost: no answer to a ping within 0.3 s\n"));
}

TEST_F(SocketIoClientTest, EmitsEventsAsNameAndObjectWithKeysInAscendingOrder) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);

  // The keys are given out of order on purpose: "token" before "hall" here must leave as "hall"
  // before "token". In the frame, "42" marks an Engine.IO message carrying a Socket.IO event.
  ASSERT_TRUE(client->Emit("login", {{"token", "t0k"}, {"hall", "1"}}).ok());
  ASSERT_TRUE(
      client->Emit("ready", {{"user_id", 815}, {"room", "12"}, {"platform", 4}, {"hall", "1"}})
          .ok());

  const std::string ready = R"(42["ready",{"hall":"1","platform":4,"room":"12","user_id":815}])";
  // The later of the two frames is awaited, so that the earlier one must already be in the log
  // when the full list is compared.
  ASSERT_TRUE(ServerSees(conn, ready));
  EXPECT_THAT(server_->Frames(conn),
              ElementsAre(R"(42["login",{"hall":"1","token":"t0k"}])", ready));
}

// After a game the client sends "del_my_game" and "leave_room" at once; the server must not see
// the second one only after the peer's delayed acknowledgement of the first (about 40 ms). Each
// round takes a new connection, where that delay shows every time, and the quickest round stands
// clear of a busy machine.
TEST_F(SocketIoClientTest, SendsEventsEmittedBackToBackWithoutWaitingForAcknowledgements) {
  constexpr int kRounds = 3;
  // Infinity lets the first round's spread replace it whatever its size.
  double quickest_spread = std::numeric_limits<double>::infinity();
  for (int round = 0; round < kRounds; ++round) {
    auto client = Dial();
    ASSERT_NE(client, nullptr);
    int conn = Connect(*client);

    ASSERT_TRUE(client->Emit("del_my_game", {{"room", "12"}}).ok());
    ASSERT_TRUE(client->Emit("leave_room", {{"room", "12"}}).ok());
    ASSERT_TRUE(client->Emit("login", {{"token", "t0k"}}).ok());
    // The third event doubles as the end mark: once it is logged, the arrival times of the two
    // before it are there as well.
    ASSERT_TRUE(ServerSees(conn, R"(42["login",{"token":"t0k"}])"));

    std::vector<double> arrivals = server_->FrameArrivals(conn);
    // Arrival times are logged for each frame, pings included, so exactly three also shows that no
    // ping slipped in between and distorted the spread.
    ASSERT_EQ(arrivals.size(), 3u);
    quickest_spread = std::min(quickest_spread, arrivals.back() - arrivals.front());
  }
  // The limit lies well under the 40 ms of a delayed acknowledgement. Spreads of 41, 3 and 6 ms
  // would pass with 3, whereas a delay in each round would leave about 40 and fail.
  EXPECT_LE(quickest_spread, 15.0) << "milliseconds from the first event to the third";
}

TEST_F(SocketIoClientTest, DeliversEventsInTheHandlersShapes) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  Client* connection = client.get();
  client->OnMessage("init", [this, connection](std::stop_token, const utils::Message& message) {
    // The server sends the size as the integer 19, and the handler must still find a
    // floating-point number. The echo checks the way back: the same value has to be written as 19,
    // not 19.0.
    bool size_is_double = message["game_info"]["size"].is_number_float();
    events_.Add(std::string("init size is double: ") + (size_is_double ? "yes" : "no"));
    // Emitting from inside a handler is part of what is tested. Its status is dropped because the
    // echoed frame is awaited on the server's side.
    static_cast<void>(connection->Emit("echo", message));
  });
  client->OnTexts("notice", [this](std::stop_token, const Texts& texts) {
    std::string entry = "notice";
    // A null text reaches the handler as an empty string, so "from":null becomes "from=". The keys
    // come in ascending order, not in the order they were sent.
    for (const auto& [key, value] : texts) entry += " " + key + "=" + value;
    events_.Add(entry);
  });
  client->On("error", [this](std::stop_token) { events_.Add("error"); });
  int conn = Connect(*client);

  ASSERT_TRUE(server_->Send(R"(42["init",{"open":true,"game_info":{"size":19,"komi":7.5}}])"));
  ASSERT_TRUE(server_->Send(R"(42["notice",{"type":"invite","invite_id":"7","from":null}])"));
  ASSERT_TRUE(server_->Send(R"(42["error"])"));

  // These handlers need not finish in the order of their frames, so each entry is awaited by
  // itself and no order is checked.
  EXPECT_TRUE(events_.WaitFor("init size is double: yes"));
  EXPECT_TRUE(events_.WaitFor("notice from= invite_id=7 type=invite"));
  EXPECT_TRUE(events_.WaitFor("error"));
  EXPECT_TRUE(ServerSees(conn, R"(42["echo",{"game_info":{"komi":7.5,"size":19},"open":true}])"));
}

TEST_F(SocketIoClientTest, DropsEventsThatDoNotFitAndNeverAnswersAcknowledgements) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  // Handlers are registered for the unfit events as well, so that one wrongly delivered leaves an
  // entry instead of vanishing for want of a handler.
  RecordMessages(*client, {"gg_undo", "draw", "move", "init", "sentinel"});
  client->OnTexts("notice", [this](std::stop_token, const Texts&) { events_.Add("notice"); });
  int conn = Connect(*client);

  for (const char* unfit : {
           R"(42["gg_undo"])",                                 // no payload
           R"(42["notice",{"type":"invite","invite_id":5}])",  // a number among texts
           R"(42["draw",{},{}])",                              // two payload elements
           R"(427["move",{"move":{"x":1,"y":2}}])",            // asks for an acknowledgement
           R"(42["init",[1]])",                                // not an object
           R"(42["connection",{}])",                           // only the client raises it
           R"(42["unheard",{}])",                              // no handler
       }) {
    ASSERT_TRUE(server_->Send(unfit)) << unfit;
  }
  // A well-formed event sent last shows that the client has read past the unfit ones and that none
  // of them closed the connection.
  ASSERT_TRUE(server_->Send(R"(42["sentinel",{}])"));
  ASSERT_TRUE(events_.WaitFor("sentinel {}"));
  client.reset();  // joins every handler task that was started

  EXPECT_THAT(events_.Entries(), ElementsAre("connection", "sentinel {}", "disconnection"));
  // The "7" in "427" is an acknowledgement id. A reply to it would appear here as a frame
  // beginning with "43".
  EXPECT_THAT(server_->Frames(conn), IsEmpty());
}

TEST_F(SocketIoClientTest, HandlersInOrderSeeABurstOfEventsInTheOrderItArrived) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  for (std::string event : {"update_game", "move"}) {
    // Both names are registered in order, and the expected list interleaves them, so the order has
    // to hold across the two events and not just within each one.
    client->OnMessageInOrder(event, [this, event](std::stop_token, const utils::Message& message) {
      events_.Add(event + " " + utils::JsonText(message));
    });
  }
  Connect(*client);

  // Connect returns after "connection" was recorded, so that entry precedes the 40 from the loop.
  std::vector<std::string> expected = {"connection"};
  for (int hand = 1; hand <= 20; ++hand) {
    const std::string count = R"({"handsCount":)" + std::to_string(hand) + "}";
    const std::string move = R"({"move":{"mcnt":)" + std::to_string(hand) + "}}";
    ASSERT_TRUE(server_->Send(R"(42["update_game",)" + count + "]"));
    ASSERT_TRUE(server_->Send(R"(42["move",)" + move + "]"));
    expected.push_back("update_game " + count);
    expected.push_back("move " + move);
  }
  ASSERT_TRUE(server_->Send(R"(42["move",[1]])"));  // not an object: dropped
  ASSERT_TRUE(server_->Send(R"(42["update_game",{"last":true}])"));
  expected.push_back(R"(update_game {"last":true})");
  // The last entry is unique, so once it is seen the 41 before it must be there too, and the lists
  // can be compared whole.
  ASSERT_TRUE(events_.WaitFor(expected.back()));
  EXPECT_EQ(events_.Entries(), expected);
}

TEST_F(SocketIoClientTest, RaisesConnectionBeforeReadingTheNextPacket) {
  // Dials directly because the fixture's Dial registers its own "connection" handler, while this
  // test needs one that blocks.
  auto client = Client::Dial(server_->Url());
  ASSERT_TRUE(client.ok()) << client.error().text;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  (*client)->On(kConnectionEvent, [&](std::stop_token) {
    events_.Add("connection begins");
    std::unique_lock lock(mutex);
    // Holds the handler open while "next" is already on its way. If the client went on reading
    // meanwhile, "next {}" could be recorded before "connection ends".
    released.wait(lock, [&] { return release; });
    events_.Add("connection ends");
  });
  RecordMessages(**client, {"next"});
  (*client)->Start();

  ASSERT_TRUE(events_.WaitFor("connection begins"));
  ASSERT_TRUE(server_->Send(R"(42["next",{}])"));
  {
    // The flag changes under the mutex, so the handler cannot test it, miss the change and then
    // sleep through the notification.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(events_.WaitFor("next {}"));
  EXPECT_THAT(events_.Entries(), ElementsAre("connection begins", "connection ends", "next {}"));
}

TEST_F(SocketIoClientTest, AnswersAServerPingWithPong) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);

  ASSERT_TRUE(server_->Send("2"));
  EXPECT_TRUE(ServerSees(conn, "3"));
}

TEST_F(SocketIoClientTest, ClosesOnABinaryEmptyOrUndecodableFrame) {
  struct Case {
    const char* name;
    std::function<bool(SocketIoTestServer&)> send;
  };
  const Case cases[] = {
      {"binary", [](SocketIoTestServer& server) { return server.SendBinary("\x04\x02"); }},
      {"empty", [](SocketIoTestServer& server) { return server.Send(""); }},
      {"event without array", [](SocketIoTestServer& server) { return server.Send("42{}"); }},
      {"unknown packet type", [](SocketIoTestServer& server) { return server.Send("9"); }},
  };
  for (const auto& [name, send] : cases) {
    SCOPED_TRACE(name);
    auto client = Dial();
    ASSERT_NE(client, nullptr);
    int conn = Connect(*client);
    // Entries pile up over the four cases, so each one waits for one disconnection more than it
    // found.
    int before = events_.Count("disconnection");

    ASSERT_TRUE(send(*server_));
    EXPECT_TRUE(events_.WaitFor("disconnection", before + 1));
    EXPECT_TRUE(ServerClosed(conn));
  }
}

TEST_F(SocketIoClientTest, RaisesDisconnectionOnceWhateverClosedIt) {
  struct Case {
    const char* name;
    std::function<void(SocketIoTestServer&, Client&)> close;
  };
  const Case cases[] = {
      {"server drops the connection",
       [](SocketIoTestServer& server, Client&) { ASSERT_TRUE(server.Drop()); }},
      {"client closes", [](SocketIoTestServer&, Client& client) { client.Close(); }},
  };
  for (const auto& [name, close] : cases) {
    SCOPED_TRACE(name);
    // Unlike the test above, this one needs an exact final count, so each case starts from an
    // empty record.
    events_.Clear();
    auto client = Dial();
    ASSERT_NE(client, nullptr);
    int conn = Connect(*client);
    // The captured log keeps growing over both cases. Cutting it here keeps the first case's "link
    // lost" entry out of the second case's check.
    const size_t logged_before = log_.Text().size();

    close(*server_, *client);
    ASSERT_TRUE(events_.WaitFor("disconnection"));
    EXPECT_TRUE(ServerClosed(conn));
    // Only a loss the client did not ask for is news for the log.
    const std::string logged = log_.Text().substr(logged_before);
    if (std::string(name) == "client closes") {
      EXPECT_THAT(logged, Not(HasSubstr("real-time link lost")));
    } else {
      EXPECT_THAT(logged, StartsWith("real-time link lost: closed by the server"));
    }

    // Closes a connection that is already closed, for the second time in the "client closes" case.
    // Neither this nor the destruction below may raise another disconnection.
    client->Close();
    utils::Status emitted = client->Emit("ready", utils::Message::object());
    ASSERT_FALSE(emitted.ok());
    EXPECT_EQ(emitted.error().text, "socket.io: connection closed");
    // Destroying the client joins its handlers, so a surplus "disconnection" would be recorded by
    // the time of the count.
    client.reset();
    EXPECT_EQ(events_.Count("disconnection"), 1);
  }
}

TEST_F(SocketIoClientTest, ClosesWhenNothingArrivesWithinTheReadTimeout) {
  Options options;
  options.read_timeout = std::chrono::milliseconds(300);
  // Keeps pongs from arriving and counting as messages. The server's default interval of 25 s
  // still bounds the hour, but that too is far beyond the 300 ms, so the server sees no frame at
  // all.
  options.ping_interval = std::chrono::hours(1);
  auto client = Dial(options);
  ASSERT_NE(client, nullptr);
  int conn = Connect(*client);

  EXPECT_TRUE(events_.WaitFor("disconnection"));
  EXPECT_TRUE(ServerClosed(conn));
  EXPECT_THAT(server_->Frames(conn), IsEmpty());
  EXPECT_THAT(log_.Text(), HasSubstr("real-time link lost: no message within 0.3 s\n"));
}

// Big enough to fill every socket buffer between client and server, so its write blocks while
// the server does not read.
utils::Message Bulky() { return {{"bulk", std::string(32 << 20, 'x')}}; }

TEST_F(SocketIoClientTest, ClosesWhenWritingAMessageTakesLongerThanTheWriteTimeout) {
  Options options;
  options.write_timeout = std::chrono::milliseconds(300);
  auto client = Dial(options);
  ASSERT_NE(client, nullptr);
  Connect(*client);
  ASSERT_TRUE(server_->Stall());

  // Emit succeeds although the server reads nothing: it just queues the frame, and the write that
  // gets stuck happens elsewhere. The payload is 32 << 20 bytes, that is 33,554,432.
  ASSERT_TRUE(client->Emit("bulky", Bulky()).ok());
  EXPECT_TRUE(events_.WaitFor("disconnection"));
  EXPECT_FALSE(client->Emit("ready", utils::Message::object()).ok());
  EXPECT_THAT(log_.Text(), HasSubstr("real-time link lost: a write took longer than 0.3 s\n"));
}

TEST_F(SocketIoClientTest, RefusesEmitsOnceFiveHundredWaitAndClosesOnTheBacklog) {
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  RecordMessages(*client, {"taken"});
  int conn = Connect(*client);
  ASSERT_TRUE(server_->Stall());
  ASSERT_TRUE(client->Emit("bulky", Bulky()).ok());
  // The client reads "taken" only after its writer has taken the bulky frame off the queue.
  ASSERT_TRUE(server_->Send(R"(42["taken",{}])"));
  ASSERT_TRUE(events_.WaitFor("taken {}"));

  // Numbers 0 to 499 fill the queue exactly. This works because the bulky frame has left it; were
  // it still waiting, number 499 would already be refused.
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(client->Emit("ready", {{"n", i}}).ok()) << i;
  }
  utils::Status refused = client->Emit("ready", {{"n", 500}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "socket.io: outgoing queue full");

  // Once the bulky frame is through, the writer finds 499 frames behind the next one and closes
  // instead of writing them.
  ASSERT_TRUE(server_->Resume());
  EXPECT_TRUE(events_.WaitFor("disconnection"));
  EXPECT_TRUE(ServerClosed(conn));
  // One frame arrived, and the log shows it as text starting with "<" and not "42": the bulky one.
  // None of the 500 queued "ready" frames was written.
  EXPECT_THAT(server_->Frames(conn), ElementsAre(StartsWith("<")));
}

TEST_F(SocketIoClientTest, DestroyingTheClientStopsASleepingHandlerAndLeavesNoThread) {
  // Taken before dialling, so that the comparison at the end covers the threads the client started
  // for itself and for its handler.
  const int threads_before = ThreadCount();
  auto client = Dial();
  ASSERT_NE(client, nullptr);
  client->OnMessage("init", [this](std::stop_token stop, const utils::Message&) {
    events_.Add("handler sleeps");
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // The predicate is constantly false, so this wait ends through the stop token alone. If the
    // client joined the handler without requesting a stop first, its destruction would hang.
    never.wait(lock, stop, [] { return false; });
    events_.Add(stop.stop_requested() ? "handler stopped" : "handler woke");
  });
  Connect(*client);
  ASSERT_TRUE(server_->Send(R"(42["init",{}])"));
  ASSERT_TRUE(events_.WaitFor("handler sleeps"));

  client.reset();

  // Needs no waiting, because the handler has been joined by the time reset() returns.
  EXPECT_EQ(events_.Count("handler stopped"), 1);
  EXPECT_EQ(ThreadCount(), threads_before);
}

TEST(SocketIoClientDial, ReportsWhyItCouldNotConnect) {
  auto refused = Client::Dial(ConnectionUrl("127.0.0.1", 1));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "connect: Connection refused");

  // Same host and port as above, yet the error concerns the URL and not a refused connection, so
  // the scheme is checked before anything is dialled.
  auto not_ws = Client::Dial("http://127.0.0.1:1/");
  ASSERT_FALSE(not_ws.ok());
  EXPECT_THAT(not_ws.error().text, StartsWith("socket.io: not a ws:// URL"));
}

// An address is connected to as it stands; a host name goes through Asio's resolver, which runs
// on a thread of its own for as long as the connection lives.
TEST_F(SocketIoClientTest, ResolvesAHostNameButNotAnAddress) {
  struct Case {
    std::string host;
    int resolver_threads;
  };
  for (const Case& test : {Case{"127.0.0.1", 0}, Case{"localhost", 1}}) {
    SCOPED_TRACE(test.host);
    // The fixture's Dial uses the server's own URL, which holds the numeric address, so the host
    // under test has to be put in here.
    auto client = Client::Dial(ConnectionUrl(test.host, server_->port()));
    ASSERT_TRUE(client.ok()) << client.error().text;
    (*client)->On(kConnectionEvent, [this](std::stop_token) { events_.Add("connection"); });
    const int before = events_.Count("connection");
    (*client)->Start();
    EXPECT_TRUE(events_.WaitFor("connection", before + 1));
    // Counted while the client is alive. It is destroyed at the end of each pass, which keeps its
    // resolver thread out of the next count.
    EXPECT_EQ(ThreadsNamed("resolver"), test.resolver_threads);
  }
}

// A listening socket that nobody accepts from: connecting succeeds, the handshake is never
// answered, as when the network goes silent in the middle of a dial.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one, and getsockname reads back which it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      // Leaves port_ at 0, the sign of failure that the test checks before dialling. A failed
      // socket() ends here too, since bind then rejects the descriptor.
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  // A copy would close the same descriptor a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(SocketIoClientDial, GivesUpAHandshakeThatGetsNoAnswerAtItsDeadline) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  Options options;
  options.dial_timeout = std::chrono::milliseconds(300);

  // The kernel completes the TCP connection from the listen backlog without an accept, so the time
  // runs out in the handshake and not in connecting.
  auto dialled = Client::Dial(ConnectionUrl("127.0.0.1", silent.port()), options);
  ASSERT_FALSE(dialled.ok());
  EXPECT_EQ(dialled.error().text, "dial: no answer within 0.3 s");
}

}  // namespace
}  // namespace orvex::socketio
