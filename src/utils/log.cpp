#include "utils/log.h"

#include <unistd.h>

#include <mutex>

#include "utils/write_all.h"

namespace orvex::utils {

struct OutputChannel::State {
  int fd;
  std::mutex mutex;
  Writer writer;
  Writer tap;
};

OutputChannel::OutputChannel(int fd) : state_(new State{fd, {}, {}, {}}) {}

OutputChannel::~OutputChannel() = default;

void OutputChannel::Write(std::string_view entry) {
  std::lock_guard lock(state_->mutex);
  if (state_->writer) {
    state_->writer(entry);
  } else {
    // A failed write has nowhere to be reported.
    WriteAll(state_->fd, entry);
  }
  if (state_->tap) state_->tap(entry);
}

void OutputChannel::Redirect(Writer writer) {
  std::lock_guard lock(state_->mutex);
  state_->writer = std::move(writer);
}

void OutputChannel::Tap(Writer tap) {
  std::lock_guard lock(state_->mutex);
  state_->tap = std::move(tap);
}

// The channels live for the whole process (never destroyed), so tasks that log during shutdown
// never touch a destroyed mutex.
OutputChannel& LogChannel() {
  static OutputChannel* channel = new OutputChannel(STDERR_FILENO);
  return *channel;
}

OutputChannel& PrintChannel() {
  static OutputChannel* channel = new OutputChannel(STDOUT_FILENO);
  return *channel;
}

namespace detail {
std::string EndLine(std::string text) {
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}
}  // namespace detail

}  // namespace orvex::utils
