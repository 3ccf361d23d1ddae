// The play client over the real Socket.IO client against a real Socket.IO 4 server: what the
// server sees on the wire.

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

#include "play_fixture.h"
#include "socketio_test_server.h"
#include "support/threads.h"

namespace orvex::rtgame::testing {
namespace {

using orvex::testing::SocketIoTestServer;
using orvex::testing::ThreadCount;
using ::testing::Contains;
using ::testing::Not;

// Swaps the recorder for a real dialer and a real server process of frames. Connections are
// numbered from 1 in the order they are made, so 1 is the first dial and 2 is the redial after a
// drop.
class RealServerTest : public PlayTest {
 protected:
  void SetUp() override {
    socketio_ = SocketIoTestServer::Start();
    ASSERT_NE(socketio_, nullptr);
  }

  // Keeps the fixture's options except the dialer and the real-time URL, so the HTTP endpoints
  // stay on the loopback server. The configuration is written before NewGame because the play
  // client reads it from config_store_. Login is left to the test.
  void Connect() {
    config_.GTPPath = ServingEngine();
    SetConfig(config_);
    GameOptions options = Options();
    options.dial = socketio::SocketIODialer();
    options.endpoints.rt_url = "http://127.0.0.1:" + std::to_string(socketio_->port());
    auto game = NewGame(config_store_, session_, status_board_, games_, options);
    ASSERT_TRUE(game.ok()) << game.error().text;
    game_ = std::move(*game);
  }

  // Compares whole frames as text, so key order and spacing matter as much as the values.
  int Count(int conn, const std::string& frame) const {
    auto frames = socketio_->Frames(conn);
    return static_cast<int>(std::count(frames.begin(), frames.end(), frame));
  }

  // The predicate ignores the state it is given and counts the frames afresh, so a frame that
  // arrived before the call also satisfies it.
  bool ServerSees(int conn, const std::string& frame) const {
    return socketio_->WaitFor([&](const utils::Json&) { return Count(conn, frame) > 0; });
  }

  // In a frame's prefix, 4 is an Engine.IO message and 2 a Socket.IO event; the array holds the
  // event's name and payload.
  static constexpr char kLogin[] = R"(42["login",{"hall":"1","token":"tok"}])";
  std::unique_ptr<SocketIoTestServer> socketio_;
};

TEST_F(RealServerTest, LoginWaitsForTheSessionAndIsSentOnce) {
  Connect();
  game_->Login();  // right after the dial, usually before the server has opened the session
  ASSERT_TRUE(ServerSees(1, kLogin));
  game_->Login();
  // One frame for each of the two calls. A first login that was both held back and sent at once
  // would add a third.
  ASSERT_TRUE(socketio_->WaitFor([&](const utils::Json&) { return Count(1, kLogin) == 2; }));
  EXPECT_THAT(socketio_->Frames(1), Not(Contains("40")));
}

TEST_F(RealServerTest, EnvelopeKeysReachTheServerInAscendingOrder) {
  Connect();
  game_->Login();
  game_->requests().RefuseUndo();
  game_->lobby().DeleteMyGame("99");
  // No room has been entered, so the undo carries room "0", while the deletion carries its own
  // "99". "type" sorts between "room" and "user_id", which shows that an event's own members are
  // merged into the order, not appended.
  EXPECT_TRUE(ServerSees(
      1, R"(42["gg_undo",{"hall":"1","platform":4,"room":"0","type":3,"user_id":815}])"));
  EXPECT_TRUE(
      ServerSees(1, R"(42["del_my_game",{"hall":"1","platform":4,"room":"99","user_id":815}])"));
}

TEST_F(RealServerTest, DroppedConnectionIsRedialledLoggedInAndTheRoomEnteredAgain) {
  Connect();
  game_->Login();
  ASSERT_TRUE(ServerSees(1, kLogin));
  ASSERT_TRUE(socketio_->Send(R"(42["waiting",{"room":57}])"));
  ASSERT_TRUE(
      ServerSees(1, R"(42["entry_room",{"hall":"1","platform":4,"room":"57","user_id":815}])"));

  // Room 57 is entered by now, so the client has something to return to. The test makes no second
  // Login call: the frame on connection 2 has to come from the redial itself.
  ASSERT_TRUE(socketio_->Drop());
  ASSERT_TRUE(ServerSees(2, kLogin));
  ASSERT_TRUE(socketio_->Send(R"(42["userinfo",{"user_id":815,"user_name":"bot"}])"));
  EXPECT_TRUE(
      ServerSees(2, R"(42["entry_room",{"hall":"1","platform":4,"room":"57","user_id":815}])"));
  EXPECT_EQ(output_.CountLog("on disconnect"), 1u);
  EXPECT_EQ(socketio_->Connections(), 2);
}

TEST_F(RealServerTest, DestroyingThePlayClientEndsAWaitingHandlerAndEveryThread) {
  // With an hour for each second the handler is still waiting when the client is destroyed. Set
  // before Connect, which calls Options().
  second_ = std::chrono::hours(1);
  // Taken after SetUp has started the server and before Connect creates the client, so the
  // difference at the end is what the client left behind.
  const int threads_before = ThreadCount();
  Connect();
  game_->Login();
  ASSERT_TRUE(ServerSees(1, kLogin));
  utils::Json info = NineByNine();
  info["status"] = 1;  // "ready" would follow after three hours
  ASSERT_TRUE(socketio_->Send(R"(42["waiting",{"room":57}])"));
  // Events run in tasks of their own: the room must be entered before its "init" arrives.
  ASSERT_TRUE(
      ServerSees(1, R"(42["entry_room",{"hall":"1","platform":4,"room":"57","user_id":815}])"));
  ASSERT_TRUE(
      socketio_->Send("42[\"init\"," + utils::JsonText(utils::Json{{"game_info", info}}) + "]"));
  ASSERT_TRUE(output_.WaitForLog("sending ready to server"));
  // Has to interrupt the wait, not sit it out, and the interrupted handler must not send its
  // "ready" on the way out.
  game_.reset();
  EXPECT_EQ(ThreadCount(), threads_before);
  EXPECT_EQ(Count(1, R"(42["ready",{"hall":"1","platform":4,"room":"57","user_id":815}])"), 0);
}

}  // namespace
}  // namespace orvex::rtgame::testing
