#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtgame/pauses.h"
#include "rtgame/socketio/connection.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// Dial attempts to one connection URL, one started every "second" until one connects. Each
/// attempt runs on a thread of its own for as long as the dialer lets it (its connect deadline),
/// and one that has had no answer for a second (a real one: a dial that gets through takes far
/// less) is taken as lost in a silent network, so the next starts beside it: when the network
/// comes back, the attempt started just after gets through at once, whatever the ones started
/// during the silence are still waiting for.
class DialAttempts {
 public:
  static constexpr std::chrono::seconds kUnanswered{1};

  DialAttempts(socketio::Dialer dial, std::string connection_url, Pauses& pauses);
  /// Waits for the attempts still under way, each within its deadline; a connection one of them
  /// makes is closed unused.
  ~DialAttempts();
  DialAttempts(const DialAttempts&) = delete;
  DialAttempts& operator=(const DialAttempts&) = delete;

  /// Starts attempts until one connects and returns its connection, not yet started. Every
  /// failed attempt's error is handed to `failed`, on the calling thread. nullptr once the play
  /// client shuts down.
  std::unique_ptr<socketio::Connection> Connect(
      const std::function<void(const utils::Error&)>& failed);

 private:
  using Outcome = utils::Result<std::unique_ptr<socketio::Connection>>;
  struct Finished {
    int attempt;
    Outcome outcome;
  };
  struct Running {
    int attempt;
    std::jthread thread;
  };

  void Start();
  std::vector<Finished> TakeFinished();

  const socketio::Dialer dial_;
  const std::string connection_url_;
  Pauses& pauses_;
  int started_ = 0;

  std::mutex mutex_;
  std::condition_variable_any finished_changed_;
  std::vector<Finished> finished_;
  // Last: its threads use everything above.
  std::vector<Running> running_;
};

}  // namespace orvex::rtgame
