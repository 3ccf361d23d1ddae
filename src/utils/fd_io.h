#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::utils {

using SteadyClock = std::chrono::steady_clock;

/// Owns one file descriptor and closes it when destroyed or reset.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

/// A flag that, once raised, stays raised and makes its descriptor readable for ever, so that any
/// number of threads blocked in poll() wake up and see it.
class EventFlag {
 public:
  EventFlag();
  /// A flag raised by the kernel: raised once `fd` (a process's pidfd, say) is readable, and for
  /// as long as it stays so. Raise is not for it.
  static EventFlag RaisedWhenReadable(UniqueFd fd);
  void Raise();
  bool IsRaised() const;
  int Fd() const { return fd_.Get(); }

 private:
  explicit EventFlag(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

/// What may end a wait on a descriptor besides the descriptor becoming ready.
struct WaitLimits {
  /// Raised when the writing side is gone for good: data already in the pipe is still read, after
  /// that the descriptor counts as closed.
  const EventFlag* ended = nullptr;
  /// Raised to abandon the wait at once, even with data pending.
  std::vector<const EventFlag*> cancel;
  std::optional<SteadyClock::time_point> deadline;
};

enum class WaitOutcome { kReady, kClosed, kTimedOut };

/// Waits until `fd` is ready for `events` (POLLIN or POLLOUT), or until one of `limits` ends the
/// wait. Error and hang-up conditions count as ready: the following read or write reports them.
WaitOutcome WaitReady(int fd, short events, const WaitLimits& limits);

/// Sets O_NONBLOCK on this program's end of a pipe, so that every wait goes through WaitReady.
bool SetNonBlocking(int fd);

/// Writes all of `data` to a non-blocking descriptor. A write error ends the attempt silently
/// (the caller sees the failure on the reading side); only an expired deadline is reported.
WaitOutcome WriteAllWithin(int fd, std::string_view data, const WaitLimits& limits);

/// Reads whole lines from a non-blocking descriptor through a 4096-byte buffer. Data left after a
/// line stays buffered for the next call.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  /// Fills `line` with the next line, its line feed included. kClosed on end of stream, a read
  /// error or cancellation; a partial last line is then dropped.
  WaitOutcome ReadLine(std::string& line, const WaitLimits& limits);

 private:
  bool TakeBufferedLine(std::string& line);

  int fd_;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace orvex::utils
