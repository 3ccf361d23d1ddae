/*
 * Does bounded reads and writes on non-blocking descriptors. WriteAllWithin and
 * LineReader::ReadLine try the system call first and turn to WaitReady only when it would block,
 * so cancellation and the deadline are looked at only then. WaitReady puts the descriptor and the
 * flags that may end the wait into one poll() call, which is how an EventFlag raised in another
 * thread wakes it.
 */
#include "utils/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace orvex::utils {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The descriptor held so far is closed before the other's is taken, or it would leak; the test
  // keeps a self-move from closing its own.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// With EFD_NONBLOCK, Raise fails instead of blocking when the counter is full, and by then the
// flag is raised anyway.
EventFlag::EventFlag() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventFlag EventFlag::RaisedWhenReadable(UniqueFd fd) { return EventFlag(std::move(fd)); }

void EventFlag::Raise() {
  // Never read back: the counter stays above zero, so the descriptor stays readable.
  ::eventfd_write(fd_.Get(), 1);
}

bool EventFlag::IsRaised() const {
  pollfd probe{fd_.Get(), POLLIN, 0};
  return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLIN) != 0;
}

namespace {

int PollTimeoutMs(const std::optional<SteadyClock::time_point>& deadline) {
  if (!deadline) return -1;
  // Rounded up: 0.4 ms left becomes 1, where cutting it to 0 would make WaitReady spin until the
  // deadline. A deadline already past gives 0, one look without waiting.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, std::numeric_limits<int>::max()));
}

bool Raised(const pollfd& entry) { return (entry.revents & POLLIN) != 0; }

}  // namespace

WaitOutcome WaitReady(int fd, short events, const WaitLimits& limits) {
  std::vector<pollfd> fds{{fd, events, 0}};
  for (const EventFlag* flag : limits.cancel) fds.push_back({flag->Fd(), POLLIN, 0});
  // Slot 0 is the descriptor and the cancel flags follow it; the ended flag, if there is one, sits
  // at ended_index. With two cancel flags that is slot 3.
  size_t ended_index = fds.size();
  if (limits.ended) fds.push_back({limits.ended->Fd(), POLLIN, 0});

  while (true) {
    for (pollfd& entry : fds) entry.revents = 0;
    int timeout_ms = PollTimeoutMs(limits.deadline);
    int count = ::poll(fds.data(), fds.size(), timeout_ms);
    if (count < 0) {
      if (errno == EINTR) continue;
      return WaitOutcome::kClosed;
    }
    // The order of the checks sets their priority: a cancel flag beats a ready descriptor, which
    // beats the ended flag, which beats the deadline.
    for (size_t i = 1; i < ended_index; ++i) {
      if (Raised(fds[i])) return WaitOutcome::kClosed;
    }
    if (fds[0].revents != 0) return WaitOutcome::kReady;
    if (limits.ended && Raised(fds[ended_index])) {
      // The writer is gone, so everything it wrote is already in the pipe: one last look.
      pollfd last{fd, events, 0};
      return ::poll(&last, 1, 0) > 0 ? WaitOutcome::kReady : WaitOutcome::kClosed;
    }
    // poll() can return 0 before the deadline, since a very long wait is capped at the largest
    // int; the loop then works out a new timeout.
    if (count == 0 && timeout_ms >= 0 && SteadyClock::now() >= *limits.deadline) {
      return WaitOutcome::kTimedOut;
    }
  }
}

bool SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

WaitOutcome WriteAllWithin(int fd, std::string_view data, const WaitLimits& limits) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written > 0) {
      data.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return WaitOutcome::kClosed;
    WaitOutcome outcome = WaitReady(fd, POLLOUT, limits);
    if (outcome != WaitOutcome::kReady) return outcome;
  }
  return WaitOutcome::kReady;
}

bool LineReader::TakeBufferedLine(std::string& line) {
  const char* first = buffer_.data() + begin_;
  const char* last = buffer_.data() + end_;
  const char* feed = std::find(first, last, '\n');
  bool complete = feed != last;
  // Without a line feed the whole rest of the buffer moves to `line` and ReadLine refills, so a
  // line longer than the buffer is joined over several reads. From "ab\ncd" the first call takes
  // "ab\n", the next appends "cd" and returns false.
  const char* stop = complete ? feed + 1 : last;
  line.append(first, stop);
  begin_ += static_cast<size_t>(stop - first);
  return complete;
}

WaitOutcome LineReader::ReadLine(std::string& line, const WaitLimits& limits) {
  line.clear();
  while (!TakeBufferedLine(line)) {
    begin_ = end_ = 0;
    ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      end_ = static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // End of stream (count 0) and read errors other than EAGAIN keep this value; only a read that
    // would block goes on to wait.
    WaitOutcome outcome = WaitOutcome::kClosed;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      outcome = WaitReady(fd_, POLLIN, limits);
      if (outcome == WaitOutcome::kReady) continue;
    }
    if (outcome == WaitOutcome::kClosed) line.clear();
    return outcome;
  }
  return WaitOutcome::kReady;
}

}  // namespace orvex::utils
