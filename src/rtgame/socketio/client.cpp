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

}  // namespace

/// The connection itself, after Beast's asynchronous WebSocket client: every member below the
/// public interface runs on `strand_`, driven by the one I/O thread.
class Client::Session {
 public:
  explicit Session(Options options)
      : options_(options), work_(asio::make_work_guard(io_)), io_thread_([this] { io_.run(); }) {}

  ~Session() {
    stop_.request_stop();
    tasks_.StopAll();
    asio::post(strand_, [this] { Shutdown(); });
    work_.reset();
    io_thread_.join();
  }

  utils::Status Dial(const WsUrl& url) {
    std::promise<utils::Status> done;
    std::future<utils::Status> dialled = done.get_future();
    asio::post(strand_, [this, url, &done] {
      dial_done_ = &done;
      url_ = url;
      resolver_.async_resolve(url_.host, url_.port, [this](error_code ec, auto endpoints) {
        OnResolve(ec, std::move(endpoints));
      });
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
    asio::post(strand_, [this] { Shutdown(); });
  }

  std::string Id() const {
    std::lock_guard lock(sid_mutex_);
    return sid_;
  }

 private:
  // ---- Dialling ----

  void OnResolve(error_code ec, tcp::resolver::results_type endpoints) {
    if (ec) return FinishDial(Failure("resolve", ec));
    beast::get_lowest_layer(ws_).expires_after(options_.dial_timeout);
    beast::get_lowest_layer(ws_).async_connect(
        endpoints, [this](error_code ec, const tcp::endpoint&) { OnConnect(ec); });
  }

  void OnConnect(error_code ec) {
    if (ec) return FinishDial(Failure("connect", ec));
    // Frames sent back to back must not wait for the peer's delayed acknowledgement.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
    if (ec) return FinishDial(Failure("no delay", ec));
    // The stream's own timer would cut every later read and write; ours are per message.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout{options_.dial_timeout,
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

  void FinishDial(utils::Status status) {
    std::exchange(dial_done_, nullptr)->set_value(std::move(status));
  }

  // ---- Reading ----

  void Read() {
    Arm(read_timer_, options_.read_timeout);
    ws_.async_read(buffer_, [this](error_code ec, size_t) { OnRead(ec); });
  }

  void OnRead(error_code ec) {
    if (closed_) return;
    Disarm(read_timer_);
    if (ec || !ws_.got_text()) return Shutdown();
    std::string frame = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!Handle(DecodePacket(frame))) return Shutdown();
    Read();
  }

  // Acts on one packet; false when the connection must close.
  bool Handle(const Packet& packet) {
    switch (packet.kind) {
      case PacketKind::kOpen:
        SetId(packet.sid);
        Raise(kConnectionEvent);
        return true;
      case PacketKind::kPing:
        Enqueue(EncodePong(packet.data));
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
    if (next.outcome == OutgoingQueue::Outcome::kOverflow) return Shutdown();
    writing_ = true;
    frame_ = std::move(next.frame);
    Arm(write_timer_, options_.write_timeout);
    ws_.async_write(asio::buffer(frame_), [this](error_code ec, size_t) { OnWrite(ec); });
  }

  void OnWrite(error_code ec) {
    writing_ = false;
    if (closed_) return;
    Disarm(write_timer_);
    if (ec) return Shutdown();
    WriteNext();
  }

  void SchedulePing() {
    ping_timer_.expires_after(options_.ping_interval);
    ping_timer_.async_wait([this](error_code ec) {
      if (ec || closed_) return;
      Enqueue(kPingFrame);
      SchedulePing();
    });
  }

  // ---- Timeouts ----

  // A timer that expires closes the connection. Disarming moves the expiry to the far future
  // rather than cancelling, so a wait that completed just before still sees it is not due.
  void Arm(asio::steady_timer& timer, std::chrono::milliseconds after) {
    timer.expires_after(after);
    timer.async_wait([this, &timer](error_code ec) {
      if (ec || closed_ || timer.expiry() > asio::steady_timer::clock_type::now()) return;
      Shutdown();
    });
  }

  static void Disarm(asio::steady_timer& timer) {
    timer.expires_at(asio::steady_timer::time_point::max());
  }

  // ---- Closing ----

  void Shutdown() {
    if (closed_) return;
    closed_ = true;
    queue_.Close();
    resolver_.cancel();
    read_timer_.cancel();
    write_timer_.cancel();
    ping_timer_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
    if (dial_done_ != nullptr) FinishDial(utils::Error{"socket.io: dial cancelled"});
    if (handshaken_) Raise(kDisconnectionEvent);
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
  asio::steady_timer read_timer_{strand_};
  asio::steady_timer write_timer_{strand_};
  asio::steady_timer ping_timer_{strand_};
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

}  // namespace orvex::socketio
