#pragma once

#include "status/status_board.h"
#include "utils/log.h"

namespace orvex::status {

/// While it lives, every entry of `channel` also reaches the board's log (the entries still go
/// where they went before). Destroy it before the board.
class LogFeed {
 public:
  LogFeed(utils::OutputChannel& channel, StatusBoard& board);
  ~LogFeed();
  LogFeed(const LogFeed&) = delete;
  LogFeed& operator=(const LogFeed&) = delete;

 private:
  utils::OutputChannel& channel_;
};

}  // namespace orvex::status
