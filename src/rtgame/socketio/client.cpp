#include "rtgame/socketio/client.h"

#include <fmt/format.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "rtgame/socketio/framing.h"
#include "rtgame/socketio/outgoing_queue.h"
#include "rtgame/socketio/task_runner.h"
#include "utils/log.h"
#include "utils/thread_name.h"

namespace orvex::socketio {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

namespace {

// A message handler that runs on the reader, in arrival order.
struct InOrderHandler {
  MessageHandler run;
};

using AnyHandler = std::variant<Handler, MessageHandler, TextsHandler, InOrderHandler>;

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
// C++20 deduces this by itself; clang 14, which builds the fuzz targets, still needs the guide.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// Handlers are the play client's code; a fault in one must not take the connection's threads
// down with it.
template <typename Body>
void RunGuarded(const std::string& event, Body&& body) {
  try {
    body();
  } catch (const std::exception& fault) {
    utils::Logf("socket.io: handler of \"{}\" failed: {}\n", event, fault.what());
  }
}

utils::Error Failure(std::string_view step, const error_code& ec) {
  return utils::Error{fmt::format("{}: {}", step, ec.message())};
}

bool IsRaisedEvent(const std::string& event) {
  return event == kConnectionEvent || event == kDisconnectionEvent;
}

std::string SecondsText(std::chrono::milliseconds duration) {
  return fmt::format("{:g} s", std::chrono::duration<double>(duration).count());
}

// Why a failed read ended the connection.
std::string ReadFailure(const error_code& ec) {
  if (ec == websocket::error::closed) return "closed by the server";
  if (ec == asio::error::eof || ec == asio::error::connection_reset) {
    return "closed by the server (" + ec.message() + ")";
  }
  return "a read failed: " + ec.message();
}

// The endpoint of a URL whose host is an IP address and whose port a number, which needs no
// resolver; nullopt for a host name.
std::optional<tcp::endpoint> EndpointOfAddress(const WsUrl& url) {
  error_code ec;
  const asio::ip::address address = asio::ip::make_address(url.host, ec);
  if (ec) return std::nullopt;
  uint16_t port = 0;
  const char* end = url.port.data() + url.port.size();
  const auto [stop, fault] = std::from_chars(url.port.data(), end, port);
  if (fault != std::errc{} || stop != end) return std::nullopt;
  return tcp::endpoint(address, port);
}

}  // namespace

/// The connection itself, after Beast's asynchronous WebSocket client: every member below the
/// public interface runs on `strand_`, driven by the one I/O thread.
class Client::Session {
  // The reason of a shutdown that the owner asked for, which is not news for the log.
  static constexpr char kClosedHere[] = "";
  static constexpr char kIoThreadName[] = "socket.io";

 public:
  explicit Session(Options options)
      : options_(options), work_(asio::make_work_guard(io_)), io_thread_([this] {
          utils::NameThisThread(kIoThreadName);
          io_.run();
        }) {}

  ~Session() {
    stop_.request_stop();
    tasks_.StopAll();
    asio::post(strand_, [this] { Shutdown(kClosedHere); });
    work_.reset();
    io_thread_.join();
  }

  utils::Status Dial(const WsUrl& url) {
    std::promise<utils::Status> done;
    std::future<utils::Status> dialled = done.get_future();
    asio::post(strand_, [this, url, &done] {
      dial_done_ = &done;
      url_ = url;
      dial_timer_.expires_after(options_.dial_timeout);
      dial_timer_.async_wait([this](error_code ec) { OnDialDeadline(ec); });
      if (const std::optional<tcp::endpoint> endpoint = EndpointOfAddress(url_)) {
        beast::get_lowest_layer(ws_).async_connect(*endpoint,
                                                   [this](error_code ec) { OnConnect(ec); });
        return;
      }
      // Asio resolves on a thread of its own, started by the first resolve and kept for the life
      // of the connection; it takes the name of the thread that starts it. An address needs none.
      utils::NameThisThread("resolver");
      resolver_.async_resolve(url_.host, url_.port, [this](error_code ec, auto endpoints) {
        OnResolve(ec, std::move(endpoints));
      });
      utils::NameThisThread(kIoThreadName);
    });
    return dialled.get();
  }

  void Register(const std::string& event, AnyHandler handler) {
    std::lock_guard lock(handlers_mutex_);
    handlers_[event] = std::move(handler);
  }

  void Start() {
    asio::post(strand_, [this] {
      if (closed_ || started_) return;
      started_ = true;
      Read();
      SchedulePing();
    });
  }

  utils::Status Emit(std::string frame) {
    utils::Status queued = queue_.Push(std::move(frame));
    if (queued.ok()) asio::post(strand_, [this] { WriteNext(); });
    return queued;
  }

  void Close() {
    asio::post(strand_, [this] { Shutdown(kClosedHere); });
  }

  std::string Id() const {
    std::lock_guard lock(sid_mutex_);
    return sid_;
  }

 private:
  // ---- Dialling ----

  void OnResolve(error_code ec, tcp::resolver::results_type endpoints) {
    if (ec) return FinishDial(Failure("resolve", ec));
    beast::get_lowest_layer(ws_).async_connect(
        endpoints, [this](error_code ec, const tcp::endpoint&) { OnConnect(ec); });
  }

  void OnConnect(error_code ec) {
    if (ec) return FinishDial(Failure("connect", ec));
    // Frames sent back to back must not wait for the peer's delayed acknowledgement.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
    if (ec) return FinishDial(Failure("no delay", ec));
    // The dial's deadline covers the handshake; later reads and writes have timers of their own.
    ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                   websocket::stream_base::none(), false});
    ws_.text(true);
    ws_.async_handshake(url_.host + ":" + url_.port, url_.target,
                        [this](error_code ec) { OnHandshake(ec); });
  }

  void OnHandshake(error_code ec) {
    if (ec) return FinishDial(Failure("handshake", ec));
    handshaken_ = true;
    FinishDial({});
  }

  // A dial that runs out of time is given up whole: the connect or handshake under way is cut.
  void OnDialDeadline(error_code ec) {
    if (ec || dial_done_ == nullptr || !IsDue(dial_timer_)) return;
    FinishDial(utils::Error{"dial: no answer within " + SecondsText(options_.dial_timeout)});
    Shutdown(kClosedHere);
  }

  // Only the first outcome counts: steps cut short by a shutdown report again.
  void FinishDial(utils::Status status) {
    if (dial_done_ == nullptr) return;
    Disarm(dial_timer_);
    std::exchange(dial_done_, nullptr)->set_value(std::move(status));
  }

  // ---- Reading ----

  void Read() {
    Arm(read_timer_, options_.read_timeout,
        "no message within " + SecondsText(options_.read_timeout));
    ws_.async_read(buffer_, [this](error_code ec, size_t) { OnRead(ec); });
  }

  void OnRead(error_code ec) {
    if (closed_) return;
    Disarm(read_timer_);
    if (ec) return Shutdown(ReadFailure(ec));
    if (!ws_.got_text()) return Shutdown("a binary frame");
    std::string frame = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!Handle(DecodePacket(frame))) return Shutdown("an undecodable packet");
    Read();
  }

  // Acts on one packet; false when the connection must close.
  bool Handle(const Packet& packet) {
    switch (packet.kind) {
      case PacketKind::kOpen:
        SetId(packet.sid);
        FollowServerTimings(packet);
        Raise(kConnectionEvent);
        return true;
      case PacketKind::kPing:
        Enqueue(EncodePong(packet.data));
        return true;
      case PacketKind::kPong:
        Disarm(pong_timer_);
        return true;
      case PacketKind::kEvent:
        if (!packet.ack) Deliver(packet);
        return true;
      case PacketKind::kIgnored:
        return true;
      case PacketKind::kInvalid:
        break;
    }
    return false;
  }

  // ---- Writing: one write at a time, frames from the queue ----

  void Enqueue(std::string frame) {
    // A ping or pong that finds the queue full is lost like any event; the backlog closes the
    // connection soon anyway.
    static_cast<void>(queue_.Push(std::move(frame)));
    WriteNext();
  }

  void WriteNext() {
    if (closed_ || writing_) return;
    OutgoingQueue::Taken next = queue_.Take();
    if (next.outcome == OutgoingQueue::Outcome::kEmpty) return;
    if (next.outcome == OutgoingQueue::Outcome::kOverflow) {
      return Shutdown("too many messages waiting to be sent");
    }
    writing_ = true;
    frame_ = std::move(next.frame);
    Arm(write_timer_, options_.write_timeout,
        "a write took longer than " + SecondsText(options_.write_timeout));
    ws_.async_write(asio::buffer(frame_), [this](error_code ec, size_t) { OnWrite(ec); });
  }

  void OnWrite(error_code ec) {
    writing_ = false;
    if (closed_) return;
    Disarm(write_timer_);
    if (ec) return Shutdown("a write failed: " + ec.message());
    WriteNext();
  }

  // ---- Pings: the client pings, the server answers ----

  // A server that waits less than our interval for a ping would close the connection first; one
  // that names how long its answer may take lets a silent link be noticed that soon.
  void FollowServerTimings(const Packet& open) {
    if (open.ping_interval && *open.ping_interval < ping_interval_) {
      ping_interval_ = *open.ping_interval;
      SchedulePing();
    }
    pong_timeout_ = open.ping_timeout;
  }

  void SchedulePing() {
    ping_timer_.expires_after(ping_interval_);
    ping_timer_.async_wait([this](error_code ec) {
      if (ec || closed_) return;
      Enqueue(kPingFrame);
      AwaitPong();
      SchedulePing();
    });
  }

  // The deadline runs from the oldest ping still unanswered.
  void AwaitPong() {
    if (!pong_timeout_ || IsPending(pong_timer_)) return;
    Arm(pong_timer_, *pong_timeout_, "no answer to a ping within " + SecondsText(*pong_timeout_));
  }

  // ---- Timeouts ----

  // A timer that expires closes the connection for `reason`. Disarming moves the expiry to the
  // far future rather than cancelling, so a wait that completed just before still sees it is not
  // due.
  void Arm(asio::steady_timer& timer, std::chrono::milliseconds after, std::string reason) {
    timer.expires_after(after);
    timer.async_wait([this, &timer, reason = std::move(reason)](error_code ec) {
      if (ec || closed_ || !IsDue(timer)) return;
      Shutdown(reason);
    });
  }

  static void Disarm(asio::steady_timer& timer) {
    timer.expires_at(asio::steady_timer::time_point::max());
  }

  static bool IsDue(const asio::steady_timer& timer) {
    return timer.expiry() <= asio::steady_timer::clock_type::now();
  }

  // Armed and not yet due.
  static bool IsPending(const asio::steady_timer& timer) {
    return !IsDue(timer) && timer.expiry() != asio::steady_timer::time_point::max();
  }

  // ---- Closing ----

  // `reason` says why the connection was lost; kClosedHere when its owner closed it.
  void Shutdown(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    queue_.Close();
    resolver_.cancel();
    for (asio::steady_timer* timer :
         {&dial_timer_, &read_timer_, &write_timer_, &ping_timer_, &pong_timer_}) {
      timer->cancel();
    }
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
    FinishDial(utils::Error{"socket.io: dial cancelled"});
    if (!handshaken_) return;
    if (reason != kClosedHere) utils::Logf("real-time link lost: {}\n", reason);
    Raise(kDisconnectionEvent);
  }

  // ---- Delivery to handlers ----

  std::optional<AnyHandler> FindHandler(const std::string& event) const {
    std::lock_guard lock(handlers_mutex_);
    auto found = handlers_.find(event);
    if (found == handlers_.end()) return std::nullopt;
    return found->second;
  }

  // Runs the handler of an event the connection raises itself, on this thread.
  void Raise(const std::string& event) {
    std::optional<AnyHandler> handler = FindHandler(event);
    if (!handler || !std::holds_alternative<Handler>(*handler)) return;
    const Handler& run = std::get<Handler>(*handler);
    RunGuarded(event, [&] { run(stop_.get_token()); });
  }

  // Starts the handler of a received event in a task of its own, or runs it here when it is to
  // see events in arrival order, if its payload fits.
  void Deliver(const Packet& packet) {
    if (IsRaisedEvent(packet.event)) return;
    std::optional<AnyHandler> handler = FindHandler(packet.event);
    if (!handler) return;
    const std::string& event = packet.event;
    std::visit(
        Overloaded{
            [&](const Handler& run) {
              tasks_.Spawn(
                  [event, run](std::stop_token stop) { RunGuarded(event, [&] { run(stop); }); });
            },
            [&](const MessageHandler& run) {
              std::optional<utils::Message> message = DecodeMessagePayload(packet.payload);
              if (!message) return;
              tasks_.Spawn([event, run, message = std::move(*message)](std::stop_token stop) {
                RunGuarded(event, [&] { run(stop, message); });
              });
            },
            [&](const TextsHandler& run) {
              std::optional<Texts> texts = DecodeTextsPayload(packet.payload);
              if (!texts) return;
              tasks_.Spawn([event, run, texts = std::move(*texts)](std::stop_token stop) {
                RunGuarded(event, [&] { run(stop, texts); });
              });
            },
            [&](const InOrderHandler& handler) {
              std::optional<utils::Message> message = DecodeMessagePayload(packet.payload);
              if (!message) return;
              RunGuarded(event, [&] { handler.run(stop_.get_token(), *message); });
            },
        },
        *handler);
  }

  void SetId(const std::string& sid) {
    std::lock_guard lock(sid_mutex_);
    sid_ = sid;
  }

  Options options_;
  asio::io_context io_;
  asio::strand<asio::io_context::executor_type> strand_ = asio::make_strand(io_);
  tcp::resolver resolver_{strand_};
  websocket::stream<beast::tcp_stream> ws_{strand_};
  asio::steady_timer dial_timer_{strand_};
  asio::steady_timer read_timer_{strand_};
  asio::steady_timer write_timer_{strand_};
  asio::steady_timer ping_timer_{strand_};
  asio::steady_timer pong_timer_{strand_};
  std::chrono::milliseconds ping_interval_ = options_.ping_interval;
  std::optional<std::chrono::milliseconds> pong_timeout_;
  beast::flat_buffer buffer_;
  std::string frame_;  // the frame being written
  WsUrl url_;
  std::promise<utils::Status>* dial_done_ = nullptr;
  bool handshaken_ = false;
  bool started_ = false;
  bool writing_ = false;
  bool closed_ = false;

  OutgoingQueue queue_;
  mutable std::mutex handlers_mutex_;
  std::map<std::string, AnyHandler> handlers_;
  mutable std::mutex sid_mutex_;
  std::string sid_;
  std::stop_source stop_;

  // Destroyed first: handler tasks may still emit or read the id while they are joined.
  TaskRunner tasks_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::jthread io_thread_;
};

utils::Result<std::unique_ptr<Client>> Client::Dial(const std::string& url, Options options) {
  utils::Result<WsUrl> parts = ParseWsUrl(url);
  if (!parts.ok()) return parts.error();
  std::unique_ptr<Client> client(new Client(options));
  utils::Status dialled = client->session_->Dial(*parts);
  if (!dialled.ok()) return dialled.error();
  return client;
}

Client::Client(Options options) : session_(std::make_unique<Session>(options)) {}

Client::~Client() = default;

void Client::On(const std::string& event, Handler handler) {
  session_->Register(event, std::move(handler));
}

void Client::OnMessage(const std::string& event, MessageHandler handler) {
  session_->Register(event, std::move(handler));
}

void Client::OnTexts(const std::string& event, TextsHandler handler) {
  session_->Register(event, std::move(handler));
}

void Client::OnMessageInOrder(const std::string& event, MessageHandler handler) {
  session_->Register(event, InOrderHandler{std::move(handler)});
}

void Client::Start() { session_->Start(); }

utils::Status Client::Emit(const std::string& event, const utils::Message& payload) {
  return session_->Emit(EncodeEvent(event, payload));
}

void Client::Close() { session_->Close(); }

std::string Client::Id() const { return session_->Id(); }

Dialer SocketIODialer() {
  return [](const std::string& connection_url) -> utils::Result<std::unique_ptr<Connection>> {
    auto client = Client::Dial(connection_url);
    if (!client) return client.error();
    return std::unique_ptr<Connection>(std::move(*client));
  };
}

}  // namespace orvex::socketio
