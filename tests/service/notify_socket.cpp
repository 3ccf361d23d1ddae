/*
 * Implements the test side of service notification: a Unix datagram socket bound in a temporary
 * directory, and a guard that changes an environment variable and later puts it back. A test
 * passes the socket's path to the guard for NOTIFY_SOCKET, then reads what arrives, with or
 * without the watchdog pings.
 */
#include "service/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace orvex::testing {

NotifySocket::NotifySocket() : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Path();
  // The terminating zero must fit as well, so a path exactly as long as the field is refused.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind the notification socket " + path);
  }
}

NotifySocket::~NotifySocket() { ::close(fd_); }

std::string NotifySocket::Path() const { return (dir_.path() / "notify").string(); }

std::optional<std::string> NotifySocket::Receive(std::chrono::milliseconds limit) {
  pollfd ready{fd_, POLLIN, 0};
  // A timeout gives 0 and a wait interrupted by a signal gives -1, so nullopt can also come before
  // the limit.
  if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
  std::array<char, 4096> buffer{};
  const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), 0);
  if (size < 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<size_t>(size));
}

std::optional<std::string> NotifySocket::ReceiveState(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Pings use up the one shared limit: after a ping at 100ms of 300ms, 200ms remain. The floor
    // of zero matters because poll waits without end on a negative timeout.
    std::optional<std::string> message = Receive(std::max(left, std::chrono::milliseconds(0)));
    if (!message || *message != "WATCHDOG=1") return message;
  }
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before Set, since changing the variable may invalidate getenv's pointer. If it was
  // unset, `earlier_` stays empty and the destructor unsets it again.
  if (const char* earlier = std::getenv(name_.c_str())) earlier_ = earlier;
  Set(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { Set(name_, earlier_); }

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace orvex::testing
