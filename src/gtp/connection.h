#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "gtp/answer.h"
#include "gtp/exchange_lock.h"
#include "gtp/process.h"
#include "utils/fd_io.h"
#include "utils/result.h"

namespace orvex::gtp {

/// How long Stop() gives the engine after closing its input, and again after SIGTERM.
inline constexpr std::chrono::milliseconds kStopGrace{2000};

/// An exchange that ran out of time: its command line and the time it was given.
struct Overrun {
  std::string command;
  std::chrono::milliseconds after{0};
};

/// One running GTP engine: the child process with its three pipes, and the exchange of one
/// command line for one answer.
///
/// One exchange runs at a time (the exchange lock); the text the engine writes to standard error
/// is collected by GetOtherInfo under a second, short lock that is never held across a read, so
/// standard error keeps draining while an exchange waits for its answer. Destroying the
/// connection stops the engine (see Stop) and reaps it.
class GTPConnection {
 public:
  using Timeout = std::optional<std::chrono::milliseconds>;
  /// Makes the result of an exchange from the answer's gathered lines.
  using AnswerReader = utils::Result<std::string> (*)(std::string_view gathered);

  explicit GTPConnection(ChildProcess::Started started);
  ~GTPConnection();
  GTPConnection(const GTPConnection&) = delete;
  GTPConnection& operator=(const GTPConnection&) = delete;

  /// One exchange: writes `cmd` and a line feed, then gathers and classifies the answer (see
  /// ClassifyAnswer). Fails with "len =0" once the engine has ended. With a `timeout`, an engine
  /// that has not answered in time fails the exchange with "ERROR: GTP Command timed out:<cmd>"
  /// and leaves the connection broken: a late answer would otherwise be taken for the answer to
  /// the next command, so every later exchange fails at once. Without one it waits as long as the
  /// engine thinks. `read` turns the gathered answer into the result.
  utils::Result<std::string> Exec(std::string_view cmd, Timeout timeout = std::nullopt,
                                  AnswerReader read = ClassifyAnswer);

  /// Reads the engine's standard error line by line until it ends or `stop` is requested,
  /// appending each line to the collected text and calling `cb` with the whole of it. Run it on
  /// a thread of its own, one reader at a time, and let it return before the connection goes
  /// (GTPClient does both).
  void GetOtherInfo(const std::function<void(const std::string&)>& cb, std::stop_token stop = {});

  /// The text collected from standard error since the last command was written.
  std::string CollectedStderr() const;

  /// Closes the engine's standard input and this program's end of its standard output; a running
  /// exchange is abandoned. Standard error stays open and the process is not waited for.
  void Close();

  /// Ends the engine: closes its standard input, waits up to `grace` for it to end, then sends
  /// SIGTERM and waits up to `grace` again, then sends SIGKILL. Returns once it has been reaped.
  /// A running exchange is abandoned and every later one fails.
  void Stop(std::chrono::milliseconds grace = kStopGrace);

  /// The exchange that ran out of time and broke the connection; none while it is usable.
  std::optional<Overrun> LastOverrun() const;

  bool IsRunning() const { return cmd_->IsRunning(); }
  /// Waits until the engine has ended and been reaped, or `timeout` has passed; true when ended.
  bool WaitForEnd(std::chrono::milliseconds timeout) const { return cmd_->WaitForEnd(timeout); }
  /// How the engine ended; empty while it runs.
  std::optional<ProcessEnd> ExitStatus() const { return cmd_->ExitStatus(); }
  pid_t Pid() const { return cmd_->Pid(); }

 private:
  utils::WaitLimits ExchangeLimits(std::optional<utils::SteadyClock::time_point> deadline) const;
  utils::Result<std::string> Gather(std::string_view cmd, const utils::WaitLimits& limits,
                                    AnswerReader read);
  void ClearResult();

  std::unique_ptr<ChildProcess> cmd_;
  utils::UniqueFd infile_;   // written and closed only under the exchange lock
  utils::UniqueFd outfile_;  // read and closed only under the exchange lock
  utils::UniqueFd errfile_;  // read only by GetOtherInfo

  ExchangeLock exchange_lock_;
  utils::LineReader output_reader_;  // keeps what follows an answer for the next exchange
  utils::EventFlag closing_;         // raised by Close and Stop
  bool broken_ = false;              // an answer timed out; guarded by exchange_lock_

  mutable std::mutex result_mutex_;  // the short lock: guards result_ and overrun_ only
  std::string result_;
  std::optional<Overrun> overrun_;
};

/// Starts the engine named by `path`, cut as SplitCommandLine does.
utils::Result<std::shared_ptr<GTPConnection>> NewConnectionByPath(std::string_view path);

/// Starts `program` with `args`, without a shell; the error is the system's reason when a pipe
/// cannot be made or the program cannot be started.
utils::Result<std::shared_ptr<GTPConnection>> NewConnection(const std::string& program,
                                                            const std::vector<std::string>& args);

}  // namespace orvex::gtp
