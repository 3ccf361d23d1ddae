/*
 * Runs an HTTP server on its own thread and decides which requests reach the handlers. Start loads
 * the page and binds the address in the caller's thread, then starts the listener thread and
 * returns once a stop can take effect. A request first passes Admit, which may refuse, redirect or
 * answer 404 itself, and then httplib's route table, whose handlers are wrapped so that an
 * exception becomes a 500. Admit's route list and the routes registered with httplib are separate
 * and must be kept in step.
 */
#include "controller/web_server.h"

#include <fmt/chrono.h>
#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include "controller/request_guard.h"
#include "utils/log.h"
#include "utils/thread_name.h"

namespace orvex::controller {

namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

// At most this many requests are handled at once; further connections wait in the pool's queue.
constexpr size_t kWorkerThreads = 8;
// Request bodies are held in memory; a configuration is a few hundred bytes.
constexpr size_t kMaxBodyBytes = size_t{32} << 20;
constexpr char kStaticPrefix[] = "/static/";
// Declared as an array, not a pointer, so that IsNamedRequest can take its length from the type.
constexpr char kGamesPrefix[] = "/games/";
constexpr char kReviewPrefix[] = "/review/";

struct Route {
  std::string_view method;
  std::string_view path;
  bool centre_only = false;  // shows the configuration, changes something or starts a program
};

// Exact paths that Admit lets through. A handler registered in SetUpRoutes but missing here is
// never reached, because Admit answers 404 first.
constexpr Route kRoutes[] = {
    {"GET", "/"},       {"POST", "/save", true}, {"GET", "/test", true}, {"GET", "/load", true},
    {"GET", "/status"}, {"GET", "/metrics"},     {"GET", "/games"},      {"GET", "/analyses"},
};

bool IsStaticRequest(std::string_view method, std::string_view path) {
  return (method == "GET" || method == "HEAD") && path.starts_with(kStaticPrefix);
}

// A GET of "<prefix><name>" with a name after the prefix.
template <size_t kLength>
bool IsNamedRequest(const char (&prefix)[kLength], std::string_view method, std::string_view path) {
  // kLength counts the terminating zero: "/games/" has 8 elements and 7 characters. So "/games/"
  // itself (7 > 7) is no named request, while "/games/a" (8 > 7) is.
  return method == "GET" && path.starts_with(prefix) && path.size() > kLength - 1;
}

bool IsRoute(Pages pages, std::string_view method, std::string_view path) {
  for (const Route& route : kRoutes) {
    if (route.method == method && route.path == path) {
      // A centre-only path on the read-only pages is treated as unknown, so its existence does not
      // show.
      return pages == Pages::kCentre || !route.centre_only;
    }
  }
  return IsStaticRequest(method, path) || IsNamedRequest(kGamesPrefix, method, path) ||
         IsNamedRequest(kReviewPrefix, method, path);
}

// The route that `path` names but for a trailing slash, if any.
std::optional<std::string> TrailingSlashTarget(Pages pages, std::string_view method,
                                               std::string_view path) {
  // Adds or removes one slash and keeps the result only if it is a route: "/status/" gives
  // "/status" and "/static" gives "/static/". "/" becomes empty and "/review" becomes a prefix
  // without a name, so neither has a target.
  std::string other(path);
  if (other.ends_with('/')) {
    other.pop_back();
  } else {
    other.push_back('/');
  }
  if (other.empty() || !IsRoute(pages, method, other)) return std::nullopt;
  return other;
}

// Changing something or starting a program: only the centre's own page may ask.
bool Acts(std::string_view path) { return path == "/save" || path == "/test"; }

// Keeps an absent header apart from an empty one, which get_header_value alone would both return
// as "".
std::optional<std::string> HeaderOf(const Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

RequestOrigin OriginOf(const Request& request) {
  return {HeaderOf(request, "Host"), HeaderOf(request, "Origin"), HeaderOf(request, "Referer"),
          HeaderOf(request, "Sec-Fetch-Site")};
}

void Redirect(const Request& request, Response& response, const std::string& path) {
  std::string location = path;
  if (size_t query = request.target.find('?'); query != std::string::npos) {
    location += request.target.substr(query);
  }
  // 307 makes the client repeat the same method and body, which a redirected POST needs; after a
  // 301 many clients would send a GET.
  response.set_redirect(location, request.method == "GET" ? 301 : 307);
}

void NotFound(Response& response) {
  response.status = 404;
  response.set_content("404 page not found", "text/plain; charset=utf-8");
}

// The request as it came, without its body; the value of Authorization is masked.
std::string RequestText(const Request& request) {
  std::string text = request.method + " " + request.target + " " + request.version + "\n";
  for (const auto& [name, value] : request.headers) {
    // Header names are case-insensitive, so "authorization" must be masked too.
    const bool secret = strcasecmp(name.c_str(), "Authorization") == 0;
    text += name + ": " + (secret ? "*" : value) + "\n";
  }
  return text;
}

// A fault nothing else caught: reported on standard error, answered 500 with an empty body.
void AnswerFault(const Request& request, Response& response, std::string_view fault) {
  utils::Logf("[Recovery] {:%Y/%m/%d - %H:%M:%S} fault recovered:\n{}\n{}\n",
              fmt::localtime(std::time(nullptr)), RequestText(request), fault);
  // Drops whatever the handler had written before it failed, headers included, so that no
  // half-made answer goes out.
  response = Response();
  response.status = 500;
}

std::string FaultText(const std::exception_ptr& fault) {
  try {
    // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach the
    // exception's type and text.
    std::rethrow_exception(fault);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

utils::Result<std::unique_ptr<WebServer>> WebServer::Start(SharedState state,
                                                           WebServerOptions options,
                                                           FaultHandler on_fault) {
  utils::Result<Page> page = Page::Load();
  if (!page.ok()) return page.error();
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<WebServer> server(
      new WebServer(std::move(page).value(), state, std::move(options)));
  // Binding before the thread exists lets the caller get a taken port as an ordinary error.
  if (utils::Status bound = server->Bind(); !bound.ok()) return bound.error();
  // The raw pointer stays valid for the thread's whole life, because the destructor joins the
  // thread before any member goes.
  server->listener_ = std::jthread([raw = server.get(), on_fault = std::move(on_fault)](
                                       std::stop_token stop) { raw->Listen(stop, on_fault); });
  // Without this wait, a server destroyed right after Start could call stop() before httplib was
  // running; the stop would be lost and the join would never end.
  server->WaitUntilListening();
  return server;
}

WebServer::WebServer(Page page, SharedState state, WebServerOptions options)
    : host_(std::move(options.host)),
      port_(options.port),
      pages_(options.handlers.pages),
      handlers_(std::move(page), state, std::move(options.handlers)) {
  SetUpRoutes();
}

WebServer::~WebServer() {
  // The order matters: httplib's listen call returns only after its pool has finished, so a
  // request still waiting would hold up the join below.
  handlers_.CancelRequestsUnderWay();  // the requests under way must end before the server can
  listener_.request_stop();
  // Not joinable when Bind failed, since the thread was never started.
  if (listener_.joinable()) listener_.join();
}

std::string WebServer::Address() const {
  // Only an IPv6 address contains a colon; the brackets keep its colons apart from the port's:
  // "::1" with 8081 gives "[::1]:8081".
  const bool ipv6 = host_.find(':') != std::string::npos;
  return (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

template <typename Endpoint>
httplib::Server::Handler WebServer::Recovered(Endpoint endpoint) {
  return [this, endpoint](const Request& request, Response& response) {
    try {
      (handlers_.*endpoint)(request, response);
    } catch (...) {
      AnswerFault(request, response, FaultText(std::current_exception()));
    }
  };
}

void WebServer::SetUpRoutes() {
  server_.new_task_queue = [this] {
    MarkListening();  // httplib asks for the pool once it is running, so stop() now takes hold
    return new httplib::ThreadPool(kWorkerThreads);
  };
  server_.set_payload_max_length(kMaxBodyBytes);
  // Runs before httplib looks at mounted directories or handlers, so static files pass Admit as
  // well.
  server_.set_pre_routing_handler(
      [this](const Request& request, Response& response) { return Admit(request, response); });
  // httplib would also run these GET handlers for HEAD, but Admit lets HEAD through only under
  // "/static/".
  server_.Get("/", Recovered(&Handlers::Index));
  if (pages_ == Pages::kCentre) {
    server_.Get("/load", Recovered(&Handlers::Load));
    server_.Post("/save", Recovered(&Handlers::Save));
    server_.Get("/test", Recovered(&Handlers::TestGtp));
  }
  server_.Get("/status", Recovered(&Handlers::Status));
  server_.Get("/metrics", Recovered(&Handlers::Metrics));
  server_.Get("/games", Recovered(&Handlers::Games));
  server_.Get("/games/(.+)", Recovered(&Handlers::GameRecord));
  server_.Get("/review/(.+)", Recovered(&Handlers::GameReview));
  server_.Get("/analyses", Recovered(&Handlers::Analyses));
  // Files come either from the directory, relative to the working directory, or from the program
  // itself, never from both.
  if (handlers_.PageFromDisk()) {
    server_.set_mount_point("/static", "./static");
  } else {
    server_.Get("/static/(.+)", Recovered(&Handlers::BuiltInStatic));
  }
  server_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
        // Only a 404 without a body gets the standard text. The empty 500 of a fault and a 404
        // that a handler has worded itself stay as they are.
        if (response.status != 404 || !response.body.empty()) return HandlerResponse::Unhandled;
        NotFound(response);
        return HandlerResponse::Handled;
      }));
  // Catches what Recovered does not wrap, such as an exception thrown in Admit.
  server_.set_exception_handler(
      [](const Request& request, Response& response, std::exception_ptr fault) {
        AnswerFault(request, response, FaultText(fault));
      });
  // httplib's default options add SO_REUSEPORT, which would let a second program listen on the
  // centre's port beside it instead of failing.
  server_.set_socket_options([](socket_t socket) {
    // SO_REUSEADDR lets a restarted program bind the port while old connections are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  server_.set_default_headers({{"X-Frame-Options", "DENY"},
                               {"Content-Security-Policy", "frame-ancestors 'none'"},
                               {"X-Content-Type-Options", "nosniff"}});
}

HandlerResponse WebServer::Admit(const Request& request, Response& response) const {
  // The read-only pages change nothing and show no secret, and the operator who gave them an
  // address of their own reaches them by names of the network's (a container's, a proxy's), so
  // only the centre holds requests to its own name.
  if (pages_ == Pages::kCentre) {
    // Comes before the route check, so a refused request learns nothing about which paths exist.
    // `port_` is the real port by now, even if 0 was asked for, because Bind ran before listening.
    if (auto refusal = RefusalReason(OriginOf(request), port_, Acts(request.path))) {
      ReplyError(response, *refusal, 403);
      return HandlerResponse::Handled;
    }
  }
  if (IsRoute(pages_, request.method, request.path)) return HandlerResponse::Unhandled;
  if (auto target = TrailingSlashTarget(pages_, request.method, request.path)) {
    Redirect(request, response, *target);
  } else {
    NotFound(response);
  }
  return HandlerResponse::Handled;
}

utils::Status WebServer::Bind() {
  // Taken before binding, because a failed bind_to_any_port overwrites `port_` with -1 and the
  // message should name the port asked for.
  const std::string requested = Address();
  // Cleared so that an error left by some earlier call is not reported as the reason.
  errno = 0;
  if (port_ == 0) {
    port_ = server_.bind_to_any_port(host_);
    if (port_ > 0) return {};
  } else if (server_.bind_to_port(host_, port_)) {
    return {};
  }
  const int reason = errno;  // left by the failed bind() or listen()
  return utils::Error{"listen tcp " + requested + ": " +
                      (reason != 0 ? std::strerror(reason) : "cannot listen")};
}

void WebServer::Listen(std::stop_token stop, const FaultHandler& on_fault) {
  utils::NameThisThread("web centre");
  // Runs in the thread that requests the stop, or at once if the stop was requested already.
  // listen_after_bind blocks this thread, so it could not watch the token itself.
  std::stop_callback stop_listening(stop, [this] { server_.stop(); });
  server_.listen_after_bind();
  // Needed when listening fails before httplib asks for its pool: otherwise Start would wait
  // forever.
  MarkListening();
  // A stop asked for by the destructor is no fault; only a listener that ended by itself is
  // reported.
  if (!stop.stop_requested() && on_fault) {
    on_fault(utils::Error{"the web server stopped listening on " + Address()});
  }
}

// May be called twice, from the pool factory and after listening ends. The flag never goes back to
// false, so it means that the wait is over, not that the server is serving.
void WebServer::MarkListening() {
  {
    std::lock_guard lock(listening_mutex_);
    listening_ = true;
  }
  listening_changed_.notify_all();
}

void WebServer::WaitUntilListening() {
  std::unique_lock lock(listening_mutex_);
  // The predicate covers a mark made before the wait begins, whose notification nobody would have
  // received.
  listening_changed_.wait(lock, [this] { return listening_; });
}

}  // namespace orvex::controller
