// Construction, the real-time connection with its reconnect watcher, the login, the envelope of
// outgoing events, and the interruptible waits every task of the play client uses.

#include "rtgame/game.h"

#include <algorithm>

#include "rtgame/socketio/client.h"
#include "rtgame/socketio/framing.h"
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

Dialer SocketIODialer() {
  return [](const std::string& connection_url)
             -> utils::Result<std::unique_ptr<socketio::Connection>> {
    auto client = socketio::Client::Dial(connection_url);
    if (!client) return client.error();
    return std::unique_ptr<socketio::Connection>(std::move(*client));
  };
}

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

Game::Game(config::ConfigStore& config, user::Session& session, GameOptions options)
    : options_(std::move(options)),
      config_(config),
      session_(session),
      sgfTool_(std::make_unique<sgf::Kifu>()) {
  sgfTool_->Last();
}

Game::~Game() {
  stop_.request_stop();
  watcher_ = {};
  matcher_ = {};
  // A handler waiting for the engine gets its answer (a failure) once the engine is stopped.
  if (auto engine = Engine()) engine->Conn().Stop();
  std::unique_ptr<Link> current;
  std::vector<std::unique_ptr<Link>> retired;
  {
    std::lock_guard lock(client_mutex_);
    current = std::move(client_);
    retired = std::move(retired_);
  }
  // Destroying a connection joins its handlers, which may still emit: they find no client.
  current.reset();
  retired.clear();
}

utils::Result<std::unique_ptr<Game>> NewGame(const std::string& url, config::ConfigStore& config,
                                             user::Session& session, GameOptions options) {
  auto game = std::make_unique<Game>(config, session, std::move(options));
  if (auto loaded = game->LoadGTP(); !loaded) return loaded.error();
  if (auto connected = game->LoadSocket(url); !connected) return connected.error();
  return game;
}

utils::Status Game::LoadGTP() {
  const std::string command_line = config_.Snapshot().GTPPath;
  if (command_line.empty()) {
    utils::Log("loading gtp error , client is null");
    return {};
  }
  utils::Log("loading gtp");
  auto connection = gtp::NewConnectionByPath(command_line);
  if (!connection) return connection.error();
  std::shared_ptr<gtp::GTPClient> client = gtp::NewGtpClient(std::move(*connection));
  std::shared_ptr<gtp::GTPClient> replaced;
  {
    std::lock_guard lock(engine_mutex_);
    replaced = std::exchange(gtp_, std::move(client));
    engine_started_ = Clock::now();
  }
  // No engine is ever left running behind the play client's back.
  if (replaced) replaced->Conn().Stop();
  utils::Log("loaded gtp success");
  return {};
}

std::shared_ptr<gtp::GTPClient> Game::Engine() const {
  std::lock_guard lock(engine_mutex_);
  return gtp_;
}

utils::Status Game::LoadSocket(const std::string& url) {
  if (auto connected = Connect(url); !connected) return connected;
  if (!watcher_.joinable()) {
    watcher_ = std::jthread([this, url](std::stop_token stop) { WatchConnection(stop, url); });
  }
  return {};
}

utils::Status Game::Connect(const std::string& url) {
  auto connection_url = ConnectionUrlFor(url);
  if (!connection_url) return connection_url.error();
  auto connection = options_.dial(*connection_url);
  if (!connection) return connection.error();
  Install(std::move(*connection));
  return {};
}

void Game::Install(std::unique_ptr<socketio::Connection> connection) {
  auto link = std::make_unique<Link>(Link{std::move(connection), std::make_shared<LinkState>()});
  listen(*link->connection, link->state);
  socketio::Connection& started = *link->connection;
  RetireCurrent();
  {
    std::lock_guard lock(client_mutex_);
    client_ = std::move(link);
  }
  isOpen_ = true;
  started.Start();
}

bool Game::IsCurrent(const LinkState& link) const {
  std::lock_guard lock(client_mutex_);
  return client_ && client_->state.get() == &link;
}

void Game::RetireCurrent() {
  std::lock_guard lock(client_mutex_);
  if (!client_) return;
  client_->connection->Close();
  retired_.push_back(std::move(client_));
}

void Game::ReapRetired() {
  std::vector<std::unique_ptr<Link>> finished;
  {
    std::lock_guard lock(client_mutex_);
    std::erase_if(retired_, [&finished](std::unique_ptr<Link>& link) {
      if (!link->state->ended || link->state->running > 0) return false;
      finished.push_back(std::move(link));
      return true;
    });
  }
}

// Waits for the connection to be lost, then redials a second later, once a second, until a dial
// succeeds; then logs in again. The old connection is closed before the redial, so two live
// connections never exist at once, even after an "error" event that left the old one open.
void Game::WatchConnection(std::stop_token stop, const std::string& url) {
  while (!stop.stop_requested()) {
    if (!WaitUntil([this] { return !isOpen_; })) return;
    while (true) {
      if (!Pause(1)) return;
      RetireCurrent();
      ReapRetired();
      auto connected = Connect(url);
      if (connected) break;
      utils::Print(connected.error().text + "\n");
    }
    Login();
  }
}

void Game::Login() {
  if (!WaitUntil([this] { return isConnection_.load(); })) return;
  Emit("login", utils::Message{{"hall", Hall}, {"token", session_.Token()}});
}

void Game::Wait() {
  WaitUntil([] { return false; });
}

void Game::Exit() {
  if (!isConnection_) return;
  std::lock_guard lock(client_mutex_);
  if (client_) client_->connection->Close();
}

void Game::Emit(const std::string& event, const utils::Message& payload) {
  std::lock_guard lock(client_mutex_);
  // A failed emit (closed connection, full queue) loses the event, as the server expects.
  if (client_) (void)client_->connection->Emit(event, payload);
}

void Game::_sendData(const std::string& event, const utils::Message& args) {
  utils::Message message{
      {"hall", Hall}, {"room", Room()}, {"user_id", session_.UserId()}, {"platform", kPlatform}};
  for (const auto& [key, value] : args.items()) message[key] = value;
  Emit(event, message);
}

std::string Game::Room() const {
  std::lock_guard lock(room_mutex_);
  return room_;
}

void Game::SetRoom(const std::string& room) {
  std::lock_guard lock(room_mutex_);
  room_ = room;
}

int64_t Game::MatchKey() const { return matchKey_; }

void Game::Notify() {
  { std::lock_guard lock(state_mutex_); }
  state_changed_.notify_all();
}

template <typename Predicate>
bool Game::WaitUntil(Predicate ready) {
  std::unique_lock lock(state_mutex_);
  return state_changed_.wait(lock, stop_.get_token(), ready);
}

bool Game::Pause(int64_t seconds) {
  std::unique_lock lock(state_mutex_);
  state_changed_.wait_for(lock, stop_.get_token(), options_.second * seconds, [] { return false; });
  return !stop_.stop_requested();
}

}  // namespace orvex::rtgame
