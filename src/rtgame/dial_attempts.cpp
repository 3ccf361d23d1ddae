#include "rtgame/dial_attempts.h"

#include <algorithm>
#include <chrono>

#include "utils/thread_name.h"

namespace orvex::rtgame {

DialAttempts::DialAttempts(socketio::Dialer dial, std::string connection_url, Pauses& pauses)
    : dial_(std::move(dial)), connection_url_(std::move(connection_url)), pauses_(pauses) {}

DialAttempts::~DialAttempts() = default;

std::unique_ptr<socketio::Connection> DialAttempts::Connect(
    const std::function<void(const utils::Error&)>& failed) {
  while (!pauses_.Token().stop_requested()) {
    const auto started = std::chrono::steady_clock::now();
    Start();
    for (;;) {
      // Once a second after a failure; beside an attempt still waiting, only once that one has
      // had no answer for longer than a dial that gets through ever takes.
      const auto next_attempt = started + (running_.empty() ? pauses_.Second()
                                                            : std::max<std::chrono::milliseconds>(
                                                                  pauses_.Second(), kUnanswered));
      if (std::chrono::steady_clock::now() >= next_attempt) break;
      {
        std::unique_lock lock(mutex_);
        finished_changed_.wait_until(lock, pauses_.Token(), next_attempt,
                                     [this] { return !finished_.empty(); });
      }
      if (pauses_.Token().stop_requested()) return nullptr;
      for (Finished& finished : TakeFinished()) {
        if (finished.outcome.ok()) return std::move(finished.outcome).value();
        failed(finished.outcome.error());
      }
    }
  }
  return nullptr;
}

void DialAttempts::Start() {
  const int attempt = ++started_;
  running_.push_back({attempt, std::jthread([this, attempt] {
                        utils::NameThisThread("dial");
                        Outcome outcome = dial_(connection_url_);
                        {
                          std::lock_guard lock(mutex_);
                          finished_.push_back({attempt, std::move(outcome)});
                        }
                        finished_changed_.notify_all();
                      })});
}

// The outcomes so far, oldest attempt first; their threads are done but for returning, so they
// are joined here rather than piling up during a long outage.
std::vector<DialAttempts::Finished> DialAttempts::TakeFinished() {
  std::vector<Finished> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(finished_);
  }
  std::ranges::sort(taken, {}, &Finished::attempt);
  std::erase_if(running_, [&taken](const Running& running) {
    return std::ranges::any_of(
        taken, [&running](const Finished& done) { return done.attempt == running.attempt; });
  });
  return taken;
}

}  // namespace orvex::rtgame
