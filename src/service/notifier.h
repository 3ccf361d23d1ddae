#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace orvex::service {

/// Tells the service manager (systemd) how the program is doing, through sd_notify. When no
/// manager listens (no NOTIFY_SOCKET in the environment) every call does nothing. A message the
/// manager cannot be sent is logged and otherwise ignored: the program runs on without it.
class Notifier {
 public:
  /// Start-up is complete: the bot is logged in and in the lobby, or the configuration centre is
  /// up when it does not log in by itself.
  void Ready() const;

  /// Start-up (or a stop, or a reload) goes on: the manager is to wait at least `more` from now
  /// before it gives up on it, whatever its configured timeout.
  void ExtendTimeout(std::chrono::microseconds more) const;

  /// The program has begun to stop; it may still finish the game in progress.
  void Stopping() const;

  /// The program is reading its configuration again; Ready() tells that it is done.
  void Reloading() const;

  /// One line of free text that `systemctl status` shows; line breaks become spaces.
  void Status(std::string_view text) const;

  /// Tells the manager's watchdog that the program still does its work.
  void WatchdogPing() const;

 private:
  void Send(const std::string& state) const;
};

/// The interval within which the service manager expects a watchdog ping, or nullopt when it
/// expects none (no watchdog set, or the watchdog is meant for another process).
std::optional<std::chrono::microseconds> WatchdogInterval();

}  // namespace orvex::service
