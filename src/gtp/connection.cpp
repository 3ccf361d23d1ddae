/*
 * Runs one engine process and trades command lines for answers over its pipes. Exec takes the
 * exchange lock and lets Gather write the line and collect output up to the closing blank line;
 * the reader function then makes the result. A time-out marks the connection broken for good.
 * Close and Stop raise a flag before asking for the lock, so a waiting exchange gives way to them.
 * GetOtherInfo runs beside all this on another thread and shares only the collected text, under
 * its own mutex.
 */
#include "gtp/connection.h"

#include <poll.h>
#include <signal.h>

#include "gtp/answer.h"

namespace orvex::gtp {

namespace {

utils::Error TimedOut(std::string_view cmd) {
  return utils::Error{"ERROR: GTP Command timed out:" + std::string(cmd)};
}

utils::Error EngineGone() { return utils::Error{kEngineGone}; }

}  // namespace

// output_reader_ takes its descriptor from outfile_, so outfile_ must stay declared before it.
GTPConnection::GTPConnection(ChildProcess::Started started)
    : cmd_(std::move(started.process)),
      infile_(std::move(started.pipes.input)),
      outfile_(std::move(started.pipes.output)),
      errfile_(std::move(started.pipes.errors)),
      output_reader_(outfile_.Get()) {}

GTPConnection::~GTPConnection() { Stop(); }

utils::Result<std::string> GTPConnection::Exec(std::string_view cmd, Timeout timeout,
                                               AnswerReader read) {
  std::optional<utils::SteadyClock::time_point> deadline;
  // The deadline is fixed before the lock is requested, so waiting for a turn uses up the same
  // time: with 5 s given and 2 s spent queueing, the engine has 3 s left.
  if (timeout) deadline = utils::SteadyClock::now() + *timeout;
  ExchangeGuard exchange(exchange_lock_, deadline);
  // Nothing was written in this case, so the connection stays usable and no overrun is recorded.
  if (!exchange.Held()) return TimedOut(cmd);
  if (broken_) {
    return utils::Error{"ERROR: GTP connection broken: an earlier command timed out"};
  }
  // Checked under the lock: whoever gets it after Close or Stop sees the flag here and never
  // touches the closed pipes.
  if (closing_.IsRaised()) return EngineGone();
  auto answer = Gather(cmd, ExchangeLimits(deadline), read);
  if (broken_) {
    // Usable on entry, broken now: this exchange ran out of its time.
    std::lock_guard lock(result_mutex_);
    // `timeout` has a value here, since only an exchange with a deadline can time out.
    overrun_ = Overrun{std::string(cmd), *timeout};
  }
  return answer;
}

std::optional<Overrun> GTPConnection::LastOverrun() const {
  std::lock_guard lock(result_mutex_);
  return overrun_;
}

utils::WaitLimits GTPConnection::ExchangeLimits(
    std::optional<utils::SteadyClock::time_point> deadline) const {
  return utils::WaitLimits{&cmd_->Ended(), {&closing_}, deadline};
}

utils::Result<std::string> GTPConnection::Gather(std::string_view cmd,
                                                 const utils::WaitLimits& limits,
                                                 AnswerReader read) {
  // One write for the whole line; a failed write shows up as the read failure that follows.
  utils::WaitOutcome written =
      utils::WriteAllWithin(infile_.Get(), std::string(cmd) + "\n", limits);
  // Part of the line may already be in the pipe, so the next command could not start cleanly; the
  // connection is given up.
  if (written == utils::WaitOutcome::kTimedOut) {
    broken_ = true;
    return TimedOut(cmd);
  }
  ClearResult();

  AnswerGatherer gatherer;
  std::string line;
  while (true) {
    utils::WaitOutcome outcome = output_reader_.ReadLine(line, limits);
    if (outcome == utils::WaitOutcome::kTimedOut) {
      broken_ = true;
      return TimedOut(cmd);
    }
    // For the lines "\n", "= E4\n", "\n" the first blank is skipped, the second line kept, and the
    // third ends the answer. If the output closes first, what was gathered so far is read, and
    // nothing gathered gives "len =0".
    if (outcome == utils::WaitOutcome::kClosed || gatherer.Add(line)) break;
  }
  return read(gatherer.Gathered());
}

void GTPConnection::ClearResult() {
  std::lock_guard lock(result_mutex_);
  result_.clear();
}

std::string GTPConnection::CollectedStderr() const {
  std::lock_guard lock(result_mutex_);
  return result_;
}

void GTPConnection::GetOtherInfo(const std::function<void(const std::string&)>& cb,
                                 std::stop_token stop) {
  utils::EventFlag stopped;
  // Turns the stop request into a flag the waits can watch. It is declared after `stopped`, so it
  // is unregistered before that flag goes away.
  std::stop_callback raise_on_stop(stop, [&stopped] { stopped.Raise(); });
  utils::WaitLimits limits{&cmd_->Ended(), {&stopped}, std::nullopt};
  utils::LineReader reader(errfile_.Get());
  std::string line;
  while (reader.ReadLine(line, limits) == utils::WaitOutcome::kReady) {
    std::string collected;
    {
      std::lock_guard lock(result_mutex_);
      result_ += line;
      // The copy lets `cb` run without the lock, so a slow callback does not delay an exchange and
      // may itself call CollectedStderr.
      collected = result_;
    }
    cb(collected);
  }
  // Standard error ends with the process, or a moment before the process has ended: wait for
  // that end and reap it then, rather than when somebody next asks, which may be much later.
  const utils::WaitLimits until_stopped{.ended = nullptr, .cancel = {&stopped}, .deadline = {}};
  if (utils::WaitReady(cmd_->Ended().Fd(), POLLIN, until_stopped) == utils::WaitOutcome::kReady) {
    (void)cmd_->IsRunning();
  }
}

void GTPConnection::Close() {
  closing_.Raise();  // a running exchange gives up, so the lock comes free at once
  ExchangeGuard exchange(exchange_lock_, std::nullopt);
  infile_.Reset();
  outfile_.Reset();
}

// Output stays open here, unlike in Close, so an engine still writing while it shuts down does not
// hit a closed pipe. With the default grace, SIGTERM follows after about 2 s and SIGKILL after
// about 4 s.
void GTPConnection::Stop(std::chrono::milliseconds grace) {
  closing_.Raise();  // a running exchange gives up, so the lock comes free at once
  {
    ExchangeGuard exchange(exchange_lock_, std::nullopt);
    infile_.Reset();
  }
  if (cmd_->WaitForEnd(grace)) return;
  cmd_->Signal(SIGTERM);
  if (cmd_->WaitForEnd(grace)) return;
  cmd_->Signal(SIGKILL);
  cmd_->WaitForEnd();
}

utils::Result<std::shared_ptr<GTPConnection>> NewConnection(const std::string& program,
                                                            const std::vector<std::string>& args) {
  auto started = ChildProcess::Spawn(program, args);
  if (!started) return started.error();
  return std::make_shared<GTPConnection>(std::move(started).value());
}

utils::Result<std::shared_ptr<GTPConnection>> NewConnectionByPath(std::string_view path) {
  // The cut knows no quoting, so a program path or argument containing a space has to go through
  // NewConnection.
  CommandLine line = SplitCommandLine(path);
  return NewConnection(line.program, line.args);
}

}  // namespace orvex::gtp
