#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "gtp/connection.h"
#include "utils/result.h"

namespace orvex::controller {

/// Tries engine command lines typed into the page. Each check starts its own engine, separate
/// from the play client's, and the checker keeps no engine once it has answered: each one is
/// stopped and reaped on the checker's own thread, so the answer does not wait for an engine
/// that is slow to end. Destroying the checker stops and reaps every engine it started.
class EngineChecker {
 public:
  /// `limit` bounds the whole exchange with one engine.
  explicit EngineChecker(std::chrono::milliseconds limit);
  ~EngineChecker();
  EngineChecker(const EngineChecker&) = delete;
  EngineChecker& operator=(const EngineChecker&) = delete;

  /// Starts the engine of `path` and asks it "protocol_version" and "boardsize `board_size`"
  /// within the limit. Fails with "[connection] gtp setting is error,please confirm" when the
  /// engine cannot be started, and with "[client] gtp setting is error,please confirm" when it
  /// refuses the board size, ends, or does not answer in time.
  utils::Status Check(std::string_view path, int64_t board_size = kCheckedBoardSize);

  /// The board size an engine is tried with unless it is meant for another.
  static constexpr int64_t kCheckedBoardSize = 19;

  /// Gives up every check under way and every later one at once, as if its engine had not
  /// answered in time; for shutting the centre down.
  void CancelAll();

 private:
  utils::Status Exchange(const std::shared_ptr<gtp::GTPConnection>& engine,
                         int64_t board_size) const;
  void Retire(std::shared_ptr<gtp::GTPConnection> engine);
  void StopRetired(std::stop_token stop);

  const std::chrono::milliseconds limit_;

  mutable std::mutex cancel_mutex_;
  mutable std::condition_variable_any cancelled_changed_;
  bool cancelled_ = false;

  std::mutex mutex_;  // guards retired_
  std::condition_variable_any retired_added_;
  std::deque<std::shared_ptr<gtp::GTPConnection>> retired_;  // destroyed engines are reaped
  std::jthread stopper_;  // last member: stopped and joined before the queue goes
};

}  // namespace orvex::controller
