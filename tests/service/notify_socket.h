#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace orvex::testing {

/// A datagram socket standing in for the service manager's notification socket, bound in a
/// temporary directory of its own.
class NotifySocket {
 public:
  NotifySocket();
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;
  ~NotifySocket();

  /// The path that NOTIFY_SOCKET names to reach this socket.
  std::string Path() const;

  /// The next message, or nullopt when none arrives within `limit`.
  std::optional<std::string> Receive(std::chrono::milliseconds limit);

  /// The next message that is not a watchdog ping ("WATCHDOG=1"), or nullopt when none arrives
  /// within `limit`.
  std::optional<std::string> ReceiveState(std::chrono::milliseconds limit);

 private:
  TempDir dir_;
  int fd_ = -1;
};

/// Sets an environment variable of this process (or unsets it, with nullopt) and restores its
/// earlier value when the object goes away. Child processes started meanwhile inherit it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value);

  std::string name_;
  std::optional<std::string> earlier_;
};

}  // namespace orvex::testing
