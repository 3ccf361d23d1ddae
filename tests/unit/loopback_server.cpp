/*
 * Implements the loopback servers the tests talk to. LoopbackServer runs an httplib server on its
 * own thread, records each parsed request under a mutex and then calls the test's reply function.
 * RawRequestRecorder works on plain sockets: its thread accepts one connection, stores the bytes
 * as they arrive and sends a fixed answer. Both bind in the constructor, so Url is usable at once,
 * and both join their thread on destruction.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace orvex::testing {

namespace {

// httplib adds the connection's addresses to the header fields it read.
bool IsAddedByServer(const std::string& name) {
  // Left in, these would look like fields the client had sent.
  static const std::array<std::string, 4> kAdded = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR",
                                                    "LOCAL_PORT"};
  return std::find(kAdded.begin(), kAdded.end(), name) != kAdded.end();
}

// Port 0 asks the system to choose a free port, which callers read back with getsockname.
sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// The length that `head` announces for its body, 0 when it announces none.
size_t AnnouncedBodyLength(const std::string& head) {
  // The leading line break ties the match to the start of a field. It is always there, because the
  // request line comes before the first field.
  static const std::string kField = "\r\ncontent-length:";
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  size_t at = lower.find(kField);
  // Lowercasing keeps positions, so the offset found in lower also fits head. stoul skips the
  // space after the colon and stops at the line end: "Content-Length: 27" gives 27.
  return at == std::string::npos ? 0 : std::stoul(head.substr(at + kField.size()));
}

}  // namespace

std::vector<std::string> RecordedRequest::HeaderValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [field, value] : headers) {
    if (strcasecmp(field.c_str(), name.c_str()) == 0) values.push_back(value);
  }
  return values;
}

LoopbackServer::LoopbackServer(Reply reply)
    : LoopbackServer(std::move(reply), std::make_unique<httplib::Server>(), "http") {}

LoopbackServer::LoopbackServer(Reply reply, std::unique_ptr<httplib::Server> server,
                               std::string scheme)
    : server_(std::move(server)), scheme_(std::move(scheme)) {
  // Recording comes before the reply, so once a client has its response, Requests() already
  // includes that request.
  auto handler = [this, reply](const httplib::Request& request, httplib::Response& response) {
    Record(request);
    reply(request, response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  // Binding happens here rather than on the listener thread, so the port is known before the
  // constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("cannot bind a loopback port");
  listener_ = std::jthread([this] { server_->listen_after_bind(); });
  // stop() is lost on a server whose loop has not started yet.
  while (!server_->is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
  // The listening loop does not watch the jthread's stop token, so it has to be stopped before the
  // join.
  server_->stop();
  listener_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::Record(const httplib::Request& request) {
  RecordedRequest recorded{request.method, request.path, {}, request.body};
  for (const auto& [name, value] : request.headers) {
    if (!IsAddedByServer(name)) recorded.headers.emplace_back(name, value);
  }
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(recorded));
}

RawRequestRecorder::RawRequestRecorder(std::string answer) {
  listener_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  // On success getsockname overwrites address, which then holds the port actually assigned.
  if (listener_fd_ < 0 || bind(listener_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_fd_, 1) != 0 ||
      getsockname(listener_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  server_ = std::jthread([this, answer = std::move(answer)] { Serve(answer); });
}

RawRequestRecorder::~RawRequestRecorder() {
  // Wakes an accept that no client will satisfy.
  shutdown(listener_fd_, SHUT_RDWR);
  // Request() may have joined already. The descriptor is closed only after the thread has ended,
  // so accept never sees a closed or reused number.
  if (server_.joinable()) server_.join();
  close(listener_fd_);
}

std::string RawRequestRecorder::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string RawRequestRecorder::Request() {
  // Joining makes request_ readable without a lock, as the thread was its only writer. Later calls
  // return the same bytes.
  if (server_.joinable()) server_.join();
  return request_;
}

void RawRequestRecorder::Serve(std::string answer) {
  int fd = accept(listener_fd_, nullptr, nullptr);
  // Reached when the destructor shuts the socket down before any client connects.
  if (fd < 0) return;
  char buffer[4096];
  size_t head_end = std::string::npos;
  // Reads until the head, its 4-byte blank line and the announced body are all in. With a head of
  // 100 bytes and a length of 10, that is 114 bytes. Only the head is searched for the length, so
  // body text cannot be mistaken for it.
  while (head_end == std::string::npos ||
         request_.size() < head_end + 4 + AnnouncedBodyLength(request_.substr(0, head_end))) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    request_.append(buffer, static_cast<size_t>(got));
    head_end = request_.find("\r\n\r\n");
  }
  // write may take only part of the data, so it continues from what was sent.
  for (size_t sent = 0; sent < answer.size();) {
    ssize_t wrote = write(fd, answer.data() + sent, answer.size() - sent);
    if (wrote <= 0) break;
    sent += static_cast<size_t>(wrote);
  }
  close(fd);
}

int UnusedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  // The port is bound but never put into listening, so once it is closed a connection to it is
  // refused.
  bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
               getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) close(fd);
  if (!bound) throw std::runtime_error("cannot find a free loopback port");
  return ntohs(address.sin_port);
}

}  // namespace orvex::testing
