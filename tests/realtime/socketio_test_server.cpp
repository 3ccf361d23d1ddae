/*
 * Starts a Node.js script as a child process, learns its port from the first line it prints, and
 * from then on controls it over HTTP on that port. Commands are POST requests answered with 200 on
 * success. The queries about connections and frames fetch the whole log anew and pick out the
 * entries they need, so no copy of the server's state is kept here. The child's standard input
 * stays open for the object's lifetime, and closing it is one of the two signals to end.
 */
#include "socketio_test_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "rtgame/socketio/framing.h"

extern char** environ;

namespace orvex::testing {

namespace {

constexpr char kLoopback[] = "127.0.0.1";

// Reads one line from `fd`; empty when the stream ends first.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  // Reads byte by byte, so nothing after the newline is consumed. A line cut short by the end of
  // the stream or a read error is discarded, not returned in part.
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

// The values under `key` of the log entries of connection `conn`.
std::vector<utils::Json> ValuesOf(const utils::Json& log, int conn, const char* key) {
  std::vector<utils::Json> values;
  for (const auto& entry : log) {
    // An entry without "conn" counts as 0, which matches no connection because numbering starts at
    // 1. A frame's entry holds both "frame" and "at", so the lists built from those two keys line
    // up by index.
    if (entry.value("conn", 0.0) == conn && entry.contains(key)) values.push_back(entry[key]);
  }
  return values;
}

}  // namespace

std::unique_ptr<SocketIoTestServer> SocketIoTestServer::Start(PingTimings timings) {
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps the raw pipe ends out of the child; the duplicates made below lose the
  // flag and survive. A child that inherited the write end of its own standard input would not see
  // it end.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    std::perror("socket.io test server: pipe");
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // argv takes pointers to mutable characters, hence the arrays and data(). The two timings are
  // passed in milliseconds, 25000 and 20000 by default.
  char node[] = "node";
  char script[] = ORVEX_SOCKETIO_SERVER_JS;
  std::string interval = std::to_string(timings.interval.count());
  std::string timeout = std::to_string(timings.timeout.count());
  char* argv[] = {node, script, interval.data(), timeout.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, node, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  // While the parent held this write end, ReadLine would block for good if the child died without
  // printing anything.
  close(from_child[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "socket.io test server: cannot start node: %s\n", std::strerror(spawned));
    close(to_child[1]);
    close(from_child[0]);
    return nullptr;
  }
  std::string line = ReadLine(from_child[0]);
  close(from_child[0]);
  int port = 0;
  // "port 40123" yields 40123. An empty line, as after an early exit of the child, makes sscanf
  // return EOF and lands here as well.
  if (std::sscanf(line.c_str(), "port %d", &port) != 1 || port <= 0) {
    std::fprintf(stderr, "socket.io test server: no port announced (got \"%s\")\n", line.c_str());
    close(to_child[1]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique. From here on the object owns the
  // process and the pipe.
  return std::unique_ptr<SocketIoTestServer>(new SocketIoTestServer(pid, to_child[1], port));
}

SocketIoTestServer::SocketIoTestServer(pid_t pid, int stdin_fd, int port)
    : pid_(pid), stdin_fd_(stdin_fd), port_(port) {}

SocketIoTestServer::~SocketIoTestServer() {
  close(stdin_fd_);  // the script ends when its standard input does
  kill(pid_, SIGTERM);
  // Repeats the wait when a signal interrupts it; otherwise the ended child would stay behind as a
  // zombie.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string SocketIoTestServer::Url() const { return socketio::ConnectionUrl(kLoopback, port_); }

bool SocketIoTestServer::Control(const std::string& path, std::string_view body) {
  httplib::Client http(kLoopback, port_);
  auto response = http.Post(path, std::string(body), "application/octet-stream");
  // False covers both a request that got no response and a status other than 200.
  return response && response->status == 200;
}

bool SocketIoTestServer::Send(std::string_view frame) { return Control("/send", frame); }

bool SocketIoTestServer::SendBinary(std::string_view bytes) {
  return Control("/send-binary", bytes);
}

bool SocketIoTestServer::Drop() { return Control("/drop", ""); }

bool SocketIoTestServer::Stall() { return Control("/stall", ""); }

bool SocketIoTestServer::Resume() { return Control("/resume", ""); }

utils::Json SocketIoTestServer::Log() const {
  httplib::Client http(kLoopback, port_);
  auto response = http.Get("/log");
  // A failed fetch looks like an empty log. A WaitFor condition that needs an entry thus stays
  // unmet and is tried again, instead of failing at once.
  if (!response || response->status != 200) return utils::Json::array();
  auto log = utils::ParseDynamic(response->body);
  return log.ok() ? *log : utils::Json::array();
}

int SocketIoTestServer::Connections() const {
  int count = 0;
  // Counts the entries that carry a "sid", one for each connection the server accepted.
  for (const auto& entry : Log()) count += entry.contains("sid") ? 1 : 0;
  return count;
}

std::string SocketIoTestServer::Sid(int conn) const {
  std::vector<utils::Json> sids = ValuesOf(Log(), conn, "sid");
  return sids.empty() ? std::string() : sids.front().get<std::string>();
}

std::vector<std::string> SocketIoTestServer::Frames(int conn) const {
  std::vector<std::string> frames;
  for (const auto& frame : ValuesOf(Log(), conn, "frame")) frames.push_back(frame);
  return frames;
}

std::vector<double> SocketIoTestServer::FrameArrivals(int conn) const {
  std::vector<double> arrivals;
  for (const auto& at : ValuesOf(Log(), conn, "at")) arrivals.push_back(at);
  return arrivals;
}

bool SocketIoTestServer::Closed(int conn) const { return !ValuesOf(Log(), conn, "closed").empty(); }

bool SocketIoTestServer::WaitFor(const std::function<bool(const utils::Json&)>& done) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock, so it runs at least once, and again about every 20
  // ms with a freshly fetched log.
  while (!done(Log())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace orvex::testing
