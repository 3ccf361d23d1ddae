// The real-time connection with its reconnect watcher, the login and the envelope of outgoing
// events.

#include "rtgame/link.h"

#include <algorithm>
#include <optional>

#include "rtgame/dial_attempts.h"
#include "rtgame/socketio/framing.h"
#include "utils/failure_streak.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

constexpr int64_t kPlatform = 4;

// The port of an authority's "host:port" text: 80 when there is none, when it is not a decimal
// number, or when it is 0; nullopt when it is a number no port can have.
std::optional<int> PortOf(std::string_view port_text) {
  int64_t port = 0;
  for (char digit : port_text) {
    if (digit < '0' || digit > '9') return 80;
    port = std::min<int64_t>(port * 10 + (digit - '0'), 65536);
  }
  if (port > 65535) return std::nullopt;
  return port == 0 ? 80 : static_cast<int>(port);
}

}  // namespace

// What the handlers of one connection share: how many of them are running, and whether the
// connection has ended.
struct Link::LinkState {
  std::atomic<int> running{0};
  std::atomic<bool> ended{false};
};

struct Link::LiveConnection {
  std::unique_ptr<socketio::Connection> connection;
  std::shared_ptr<LinkState> state;
};

namespace {

// Counts a handler as running on its connection while it runs.
template <typename State>
class RunningHandler {
 public:
  explicit RunningHandler(State& state) : state_(state) { ++state_.running; }
  ~RunningHandler() { --state_.running; }
  RunningHandler(const RunningHandler&) = delete;
  RunningHandler& operator=(const RunningHandler&) = delete;

 private:
  State& state_;
};

}  // namespace

utils::Result<std::string> ConnectionUrlFor(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) {
    return utils::Error{"parse \"" + url + "\": missing scheme"};
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) {
      return utils::Error{"parse \"" + url + "\": invalid character in URL"};
    }
  }
  std::string_view authority(url);
  authority.remove_prefix(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  auto colon = authority.rfind(':');
  auto bracket = authority.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  auto port_number = PortOf(port);
  if (!port_number) return utils::Error{"parse \"" + url + "\": invalid port"};
  return socketio::ConnectionUrl(host, *port_number);
}

Link::Link(socketio::Dialer dial, EventTable events, Pauses& pauses, const user::Session& session,
           status::StatusBoard& status)
    : dial_(std::move(dial)),
      events_(std::move(events)),
      pauses_(pauses),
      session_(session),
      status_(status) {}

Link::~Link() { Shutdown(); }

void Link::Shutdown() {
  watcher_.Stop();
  std::unique_ptr<LiveConnection> current;
  std::vector<std::unique_ptr<LiveConnection>> retired;
  {
    std::lock_guard lock(client_mutex_);
    current = std::move(client_);
    retired = std::move(retired_);
  }
  // Destroying a connection joins its handlers, which may still emit: they find no client.
  current.reset();
  retired.clear();
}

utils::Status Link::LoadSocket(const std::string& url) {
  auto connection_url = ConnectionUrlFor(url);
  if (!connection_url) return connection_url.error();
  auto connection = dial_(*connection_url);
  if (!connection) return connection.error();
  {
    std::lock_guard lock(client_mutex_);
    connection_url_ = *connection_url;
  }
  Install(std::move(*connection));
  return {};
}

void Link::Install(std::unique_ptr<socketio::Connection> connection) {
  auto live = std::make_unique<LiveConnection>(
      LiveConnection{std::move(connection), std::make_shared<LinkState>()});
  listen(*live->connection, live->state);
  socketio::Connection& started = *live->connection;
  RetireCurrent();
  {
    std::lock_guard lock(client_mutex_);
    client_ = std::move(live);
  }
  isOpen_ = true;
  started.Start();
}

void Link::listen(socketio::Connection& connection, const std::shared_ptr<LinkState>& state) {
  // Handlers keep the connection's state alive; they never outlive the link, which joins them.
  auto counted = [state](auto handle) {
    return [state, handle](std::stop_token, const auto& payload) {
      RunningHandler running(*state);
      handle(payload);
    };
  };
  auto on_bare = [&connection, state](const char* event, auto handle) {
    connection.On(event, [state, handle](std::stop_token) {
      RunningHandler running(*state);
      handle();
    });
  };
  on_bare("error", [this, state = state.get()] {
    utils::Logf("on error\n");
    OnLost(*state);
  });
  on_bare(socketio::kConnectionEvent, [this, &connection] {
    utils::Logf("on connect,client_id is {}\n", connection.Id());
    isConnection_ = true;
    ++connections_;
    PublishConnection(true);
    pauses_.Notify();
  });
  on_bare(socketio::kDisconnectionEvent, [this, state = state.get()] {
    utils::Logf("on disconnect\n");
    state->ended = true;
    OnLost(*state);
  });
  for (const auto& [event, handle] : events_.in_order) {
    connection.OnMessageInOrder(event, counted(handle));
  }
  for (const auto& [event, handle] : events_.concurrent) {
    connection.OnMessage(event, counted(handle));
  }
  for (const auto& [event, handle] : events_.texts) connection.OnTexts(event, counted(handle));
}

// An error or end of a connection already replaced says nothing about the current one.
void Link::OnLost(const LinkState& state) {
  if (!IsCurrent(state)) return;
  isOpen_ = false;
  status_.CountDisconnect();
  PublishConnection(false);
  pauses_.Notify();
  watcher_.Post([this] { Redial(); });
}

void Link::PublishConnection(bool connected) {
  status_.PublishConnection({.connected = connected,
                             .since = std::chrono::system_clock::now(),
                             .reconnects = std::max<int64_t>(connections_ - 1, 0)});
}

bool Link::IsCurrent(const LinkState& state) const {
  std::lock_guard lock(client_mutex_);
  return client_ && client_->state.get() == &state;
}

void Link::RetireCurrent() {
  std::lock_guard lock(client_mutex_);
  if (!client_) return;
  client_->connection->Close();
  retired_.push_back(std::move(client_));
}

void Link::ReapRetired() {
  std::vector<std::unique_ptr<LiveConnection>> finished;
  std::lock_guard lock(client_mutex_);
  std::erase_if(retired_, [&finished](std::unique_ptr<LiveConnection>& live) {
    if (!live->state->ended || live->state->running > 0) return false;
    finished.push_back(std::move(live));
    return true;
  });
}

// A second after the connection was lost, redials once a second until an attempt connects; then
// logs in again. The old connection is closed before the redial, so two live connections never
// exist at once, even after an "error" event that left the old one open. Both "error" and
// "disconnect" of one connection ask for a redial: the second finds the link open again.
void Link::Redial() {
  if (isOpen_) return;
  if (!pauses_.Pause(1)) return;
  RetireCurrent();
  ReapRetired();
  std::string connection_url;
  {
    std::lock_guard lock(client_mutex_);
    connection_url = connection_url_;
  }
  utils::FailureStreak redials("redial");
  DialAttempts attempts(dial_, connection_url, pauses_);
  auto connection = attempts.Connect([&redials](const utils::Error& error) {
    if (auto line = redials.Failed(error.text, std::chrono::system_clock::now())) {
      utils::Log(*line);
    }
  });
  if (!connection) return;
  if (auto line = redials.Succeeded(std::chrono::system_clock::now())) utils::Log(*line);
  Install(std::move(connection));
  Login();
}

void Link::Login() {
  if (!pauses_.WaitUntil([this] { return isConnection_.load(); })) return;
  std::lock_guard lock(login_mutex_);
  SendLogin();
}

bool Link::LoginIfPending() {
  std::lock_guard lock(login_mutex_);
  if (!login_pending_) return false;
  SendLogin();
  return !login_pending_;
}

// Runs under login_mutex_, so that a session established meanwhile is either seen here or finds
// the login pending.
void Link::SendLogin() {
  login_pending_ = session_.LoginUnderWay();
  if (login_pending_) {
    utils::Log("the real-time login waits for the account login");
    return;
  }
  Emit("login", utils::Message{{"hall", kHall}, {"token", session_.Token()}});
}

void Link::Exit() {
  if (!isConnection_) return;
  std::lock_guard lock(client_mutex_);
  if (client_) client_->connection->Close();
}

void Link::Emit(const std::string& event, const utils::Message& payload) {
  std::lock_guard lock(client_mutex_);
  // A failed emit (closed connection, full queue) loses the event, as the server expects.
  if (client_) (void)client_->connection->Emit(event, payload);
}

void Link::Send(const std::string& room, const core::Command& command) {
  const core::EncodedCommand encoded = core::Encode(command);
  if (session_.LoginUnderWay()) {
    utils::Logf("not logged in: \"{}\" not sent\n", encoded.event);
    return;
  }
  utils::Message message{
      {"hall", kHall}, {"room", room}, {"user_id", session_.UserId()}, {"platform", kPlatform}};
  for (const auto& [key, value] : encoded.args.items()) message[key] = value;
  Emit(encoded.event, message);
}

}  // namespace orvex::rtgame
