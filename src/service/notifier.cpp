/*
 * Writes each state as KEY=value text and hands it to Send, the one place where a failure is
 * handled.
 */
#include "service/notifier.h"

#include <systemd/sd-daemon.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "utils/log.h"

namespace orvex::service {

namespace {

uint64_t MonotonicMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 500,000 ns give 2,000,500; a remainder below one microsecond is cut off.
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace

void Notifier::Ready() const { Send("READY=1"); }

void Notifier::ExtendTimeout(std::chrono::microseconds more) const {
  Send("EXTEND_TIMEOUT_USEC=" + std::to_string(more.count()));
}

void Notifier::Stopping() const { Send("STOPPING=1"); }

// Managers that follow reloads by the clock (Type=notify-reload) need the time it began.
void Notifier::Reloading() const {
  Send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(MonotonicMicroseconds()));
}

void Notifier::Status(std::string_view text) const {
  std::string line(text);
  // Assignments are separated by line breaks, so one left in the text would end STATUS and start
  // another assignment.
  std::replace(line.begin(), line.end(), '\n', ' ');
  Send("STATUS=" + line);
}

void Notifier::WatchdogPing() const { Send("WATCHDOG=1"); }

void Notifier::Send(const std::string& state) const {
  // sd_notify returns 0 without a manager and a negative errno on failure, so only a failure is
  // logged. The first argument, 0, keeps NOTIFY_SOCKET in the environment for later calls.
  if (int sent = ::sd_notify(0, state.c_str()); sent < 0) {
    utils::Logf("cannot notify the service manager: {}\n", std::strerror(-sent));
  }
}

std::optional<std::chrono::microseconds> WatchdogInterval() {
  uint64_t interval = 0;
  if (::sd_watchdog_enabled(0, &interval) <= 0 || interval == 0) return std::nullopt;
  return std::chrono::microseconds(interval);
}

}  // namespace orvex::service
