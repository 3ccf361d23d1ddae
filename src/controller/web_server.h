#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "controller/handlers.h"
#include "utils/result.h"

namespace orvex::controller {

/// Where and how the centre serves; `handlers.pages` says which pages.
struct WebServerOptions {
  /// Loopback only for the centre: it can start programs, so it must not be reachable from the
  /// network. The read-only pages may listen anywhere.
  std::string host = "127.0.0.1";
  /// 0 picks a free port.
  int port = 8081;
  HandlerSettings handlers;
};

/// The web configuration centre, or the read-only pages alone: an HTTP server on its own thread,
/// one request per pool thread.
///
/// Routes of the centre: GET "/" (the page), POST "/save", GET "/test", GET "/load", GET or HEAD
/// "/static/<file>" (files only, never a directory listing), and the operator's view, which only
/// reads: GET "/status", "/metrics", "/analyses", "/games", "/games/<file>" and
/// "/review/<file>". A path that differs from a route
/// only by a trailing slash is redirected to it (301 for GET, 307 otherwise); anything else
/// answers 404 "404 page not found". A request whose Host does not name the centre, and a
/// "/save" or "/test" request from another site, are refused with 403 (see RefusalReason). A
/// fault in a handler is reported on standard error and answered 500 with an empty body; the
/// server goes on. Request bodies over 32 MiB are refused with 413. Destroying the server stops
/// listening, finishes the requests under way, and stops every engine it started for a test.
///
/// The read-only pages (Pages::kReadOnly) have the same routes but "/save", "/test" and "/load",
/// which answer 404 there, and hold no request to a Host name of their own.
class WebServer {
 public:
  using FaultHandler = std::function<void(const utils::Error&)>;

  /// Reads the page, binds the address and starts serving. Fails when ./index.html exists but
  /// cannot be read, or when the address cannot be bound (for example the port is taken).
  /// `on_fault` runs on the server thread if the server stops listening by itself.
  static utils::Result<std::unique_ptr<WebServer>> Start(SharedState state,
                                                         WebServerOptions options,
                                                         FaultHandler on_fault = {});

  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  /// The address listened on, "host:port".
  std::string Address() const;
  int Port() const { return port_; }

 private:
  WebServer(Page page, SharedState state, WebServerOptions options);

  void SetUpRoutes();
  httplib::Server::HandlerResponse Admit(const httplib::Request& request,
                                         httplib::Response& response) const;
  template <typename Endpoint>
  httplib::Server::Handler Recovered(Endpoint endpoint);
  utils::Status Bind();
  void Listen(std::stop_token stop, const FaultHandler& on_fault);
  void MarkListening();
  void WaitUntilListening();

  const std::string host_;
  int port_;
  const Pages pages_;
  Handlers handlers_;
  httplib::Server server_;

  std::mutex listening_mutex_;
  std::condition_variable listening_changed_;
  bool listening_ = false;

  std::jthread listener_;  // last member: stopped and joined before the rest goes
};

}  // namespace orvex::controller
