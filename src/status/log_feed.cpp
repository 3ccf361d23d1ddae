/*
 * Taps the channel while it lives; the tap refers to the board, hence the order of destruction.
 */
#include "status/log_feed.h"

namespace orvex::status {

LogFeed::LogFeed(utils::OutputChannel& channel, StatusBoard& board) : channel_(channel) {
  channel_.Tap([&board](std::string_view entry) { board.AppendLog(entry); });
}

LogFeed::~LogFeed() { channel_.Tap({}); }

}  // namespace orvex::status
