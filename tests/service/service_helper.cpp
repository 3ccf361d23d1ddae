// A stand-in for the program's main under a service manager: it blocks the stop and reload
// signals, feeds the watchdog, tells the manager it is ready and prints each action the signal
// watcher takes, one line each, until it is told to stop at once; then it exits with status 0.
// Usage: service_helper <drain limit in milliseconds, or "none">
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "service/notifier.h"
#include "service/signal_watcher.h"
#include "service/watchdog_keeper.h"

namespace {

void Say(const char* line) { std::cout << line << '\n' << std::flush; }

std::optional<std::chrono::milliseconds> ParseLimit(const std::string& word) {
  if (word == "none") return std::nullopt;
  return std::chrono::milliseconds(std::stoll(word));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvex::service;
  if (argc != 2) return 2;
  if (!BlockStopAndReloadSignals().ok()) return 2;
  const std::optional<std::chrono::milliseconds> limit = ParseLimit(argv[1]);

  const Notifier notifier;
  const WatchdogKeeper keeper(notifier, [] { return true; });
  std::mutex mutex;
  std::condition_variable stopped_changed;
  bool stopped = false;
  auto watcher = SignalWatcher::Start({.drain =
                                           [&] {
                                             notifier.Stopping();
                                             Say("drain");
                                           },
                                       .stop_now =
                                           [&] {
                                             Say("stop now");
                                             std::lock_guard lock(mutex);
                                             stopped = true;
                                             stopped_changed.notify_all();
                                           },
                                       .reload =
                                           [&] {
                                             notifier.Reloading();
                                             Say("reload");
                                             notifier.Ready();
                                           }},
                                      [limit] { return limit; });
  if (!watcher.ok()) return 2;
  notifier.Ready();
  Say("ready");

  {
    std::unique_lock lock(mutex);
    stopped_changed.wait(lock, [&] { return stopped; });
  }
  (*watcher)->Stop();
  return 0;
}
