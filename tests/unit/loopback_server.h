#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvex::testing {

/// One request as the server read it. Header names keep the spelling the client sent.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  /// Every value sent for `name` (any letter case).
  std::vector<std::string> HeaderValues(const std::string& name) const;
};

/// A real HTTP (or HTTPS) server on a free loopback port that records every request and answers
/// with `reply`, for any method and path. Stopped and joined on destruction.
class LoopbackServer {
 public:
  using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackServer(Reply reply);
  /// Serves over `server` (for example an httplib::SSLServer); `scheme` names it in Url().
  LoopbackServer(Reply reply, std::unique_ptr<httplib::Server> server, std::string scheme);
  ~LoopbackServer();

  /// scheme://127.0.0.1:port followed by `path`.
  std::string Url(const std::string& path) const;
  std::vector<RecordedRequest> Requests() const;

 private:
  void Record(const httplib::Request& request);

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::jthread listener_;
};

/// A server on a free loopback port that takes one connection, keeps the request's bytes as they
/// arrived (head and Content-Length body) and answers with `answer`, bytes as given. It shows what
/// a parsing server would hide, such as the body of a GET.
class RawRequestRecorder {
 public:
  explicit RawRequestRecorder(std::string answer);
  ~RawRequestRecorder();

  std::string Url(const std::string& path) const;
  /// The request's bytes; waits until the exchange is over.
  std::string Request();

 private:
  void Serve(std::string answer);

  int listener_fd_ = -1;
  int port_ = -1;
  std::string request_;
  std::jthread server_;
};

/// A loopback port that nothing listens on (bound once, then released).
int UnusedLoopbackPort();

}  // namespace orvex::testing
