// The event handlers of the real-time connection: the table `listen` registers, and the payload
// guards that decide which events are acted on.

#include "rtgame/game.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

// Counts a handler as running on its connection while it runs (see Game::LinkState).
template <typename State>
class RunningHandler {
 public:
  // The count rises before the handler body runs and falls in the destructor, so an early return
  // or an exception still balances it. ReapRetired keeps a retired link while its count is above
  // zero.
  explicit RunningHandler(State& state) : state_(state) { ++state_.running; }
  ~RunningHandler() { --state_.running; }
  // A copy would lower the count twice for a single raise, so copying is ruled out.
  RunningHandler(const RunningHandler&) = delete;
  RunningHandler& operator=(const RunningHandler&) = delete;

 private:
  State& state_;
};

// Gives null both for an absent key and for a value of another type, such as a number. The pointer
// refers into `payload`, so it must not outlive it.
const utils::Json* ObjectMember(const utils::Message& payload, const char* key) {
  auto found = payload.find(key);
  if (found == payload.end() || !found->is_object()) return nullptr;
  return &*found;
}

}  // namespace

// Install calls this before it starts the connection, so the handlers are in place when events
// begin to arrive.
void Game::listen(socketio::Connection& connection, const std::shared_ptr<LinkState>& link) {
  // Handlers keep the link state alive; they never outlive the play client, which joins them.
  auto on_message = [&connection, link](const char* event, auto handle) {
    connection.OnMessage(event, [link, handle](std::stop_token, const utils::Message& payload) {
      RunningHandler running(*link);
      handle(payload);
    });
  };
  auto on_bare = [&connection, link](const char* event, auto handle) {
    connection.On(event, [link, handle](std::stop_token) {
      RunningHandler running(*link);
      handle();
    });
  };

  // The raw `state` pointer stays valid because the wrapper made by `on_bare` holds the shared
  // link state.
  on_bare("error", [this, state = link.get()] {
    utils::Logf("on error\n");
    // An error of a connection already replaced says nothing about the current one.
    if (IsCurrent(*state)) {
      // Clearing the flag before Notify lets WatchConnection find its condition true when it
      // wakes, and then redial.
      isOpen_ = false;
      Notify();
    }
  });
  on_bare(socketio::kConnectionEvent, [this, &connection] {
    utils::Logf("on connect,client_id is {}\n", connection.Id());
    // Login blocks on this flag, so the login event goes out only after a connection has been
    // reported.
    isConnection_ = true;
    Notify();
  });
  on_bare(socketio::kDisconnectionEvent, [this, state = link.get()] {
    utils::Logf("on disconnect\n");
    // Set for replaced connections too, since ReapRetired frees only links that have ended. This
    // handler is itself counted as running, so its link is not reaped before it returns.
    state->ended = true;
    if (IsCurrent(*state)) {
      isOpen_ = false;
      Notify();
    }
  });
  on_message("userinfo", [this](const utils::Message& payload) { OnUserInfo(payload); });
  connection.OnTexts("notice", [this, link](std::stop_token, const socketio::Texts& payload) {
    RunningHandler running(*link);
    OnNotice(payload);
  });
  on_message("init", [this](const utils::Message& payload) { OnInit(payload); });
  on_message("update_game", [this](const utils::Message& payload) { checkStatus(payload, false); });
  on_message("move", [this](const utils::Message& payload) { OnMove(payload); });
  on_message("waiting", [this](const utils::Message& payload) { OnWaiting(payload); });
  on_message("gg_undo", [this](const utils::Message&) { RefuseUndo(); });
  on_message("draw", [this](const utils::Message&) { RefuseDraw(); });
  on_message("area_scoring", [this](const utils::Message& payload) { OnAreaScoring(payload); });
}

// Entering the current room from here also brings the play client back to its game after a
// reconnect, because WatchConnection logs in again.
void Game::OnUserInfo(const utils::Message& payload) {
  UserInfo.BatchSet(payload);
  isLogin_ = true;
  utils::Log("The successful connection of the instant game server，your name is:" +
             UserInfo.GetString("user_name"));
  EntryRoom(Room());
}

void Game::OnInit(const utils::Message& payload) {
  if (Room() == "0") {
    GetMyGames();
    SwitchMode();
    return;
  }
  const utils::Json* game_info = ObjectMember(payload, "game_info");
  if (game_info == nullptr || game_info->empty()) return;
  checkStatus(*game_info, true);
}

void Game::OnNotice(const socketio::Texts& payload) {
  // A missing key reads as empty text, so a notice without a type is ignored.
  auto text = [&payload](const std::string& key) {
    auto found = payload.find(key);
    return found == payload.end() ? std::string() : found->second;
  };
  if (text("type") != "invite") return;
  const std::string id = text("invite_id");
  // In room "0" an invite is accepted whatever `autoAccept_` says. In another room it is refused,
  // or left unanswered here when `autoAccept_` is set.
  if (Room() == "0") {
    AcceptInvite(id);
  } else if (!autoAccept_) {
    RefuseInvite(id);
  }
}

void Game::OnWaiting(const utils::Message& payload) {
  auto room = payload.find("room");
  if (room == payload.end() || !room->is_number()) return;
  utils::InfoMap number;
  number.Set("room", *room);
  EntryRoom(std::to_string(number.GetInt("room")));
}

void Game::OnAreaScoring(const utils::Message& payload) {
  auto type = payload.find("type");
  if (type != payload.end() && type->is_number() && type->get<double>() == 1) {
    utils::InfoMap rule;
    if (const utils::Json* object = ObjectMember(payload, "rule")) rule.BatchSet(*object);
    const double cn = rule.GetFloat64("cn");
    const int64_t role = GameInfo.GetInt("role");
    // The sign of `cn` must match the role: with `cn` 2.5, role 1 accepts and role -1 refuses. A
    // `cn` of 0 is refused by both.
    if ((role == 1 && cn > 0) || (role == -1 && cn < 0)) {
      AcceptArea();
    } else {
      RefuseArea();
    }
  }
  // Handled for every `type`, and after the answer, so the role above is read before this update
  // is applied.
  if (const utils::Json* update = ObjectMember(payload, "update_game")) {
    checkStatus(*update, false);
  }
}

}  // namespace orvex::rtgame
