/*
 * Starts an engine, waits for its first answer and reports progress meanwhile. The wait happens
 * inside the GTPClient constructor on the calling thread, while LoadingReports ticks on a second
 * one. Afterwards the client's load time and the connection's overrun tell a ready engine, an
 * ended one and a late one apart.
 */
#include "gtp/engine_start.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "utils/thread_name.h"

namespace orvex::gtp {

namespace {

using std::chrono::milliseconds;

// Tells `report` every `every`, with the time gone since it was made, until it is destroyed.
class LoadingReports {
 public:
  LoadingReports(milliseconds every, std::function<void(milliseconds)> report)
      : started_(std::chrono::steady_clock::now()), every_(every), report_(std::move(report)) {
    // Without a callback, or with an interval of zero or less, no thread is started.
    if (report_ && every_ > milliseconds::zero()) {
      reporter_ = std::jthread([this](std::stop_token stop) { ReportUntil(stop); });
    }
  }
  LoadingReports(const LoadingReports&) = delete;
  LoadingReports& operator=(const LoadingReports&) = delete;

 private:
  void ReportUntil(std::stop_token stop) {
    utils::NameThisThread("engine loading");
    std::unique_lock lock(mutex_);
    // The predicate is always false, so the wait ends only by time-out or stop, and the second
    // test tells those apart. With 10 s intervals, a 25 s load is reported at about 10 s and 20 s.
    while (!wake_.wait_for(lock, stop, every_, [] { return false; }) && !stop.stop_requested()) {
      report_(
          std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started_));
    }
  }

  const std::chrono::steady_clock::time_point started_;
  const milliseconds every_;
  const std::function<void(milliseconds)> report_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread reporter_;  // last member: stopped and joined before the rest goes
};

utils::Error NotReadyInTime(const GTPConnection& engine, milliseconds deadline) {
  // The :g format drops trailing zeros: 600000 ms reads "600s" and 1500 ms reads "1.5s".
  return utils::Error{
      fmt::format("the engine (pid {}) did not answer its first command within {:g}s", engine.Pid(),
                  static_cast<double>(deadline.count()) / 1000)};
}

}  // namespace

utils::Result<std::shared_ptr<GTPClient>> StartEngine(std::string_view command_line,
                                                      const EngineStartSettings& settings) {
  auto connection = NewConnectionByPath(command_line);
  if (!connection) return connection.error();
  const pid_t pid = (*connection)->Pid();
  std::shared_ptr<GTPClient> client;
  {
    std::function<void(milliseconds)> report;
    if (settings.still_loading) {
      report = [&settings, pid](milliseconds spent) { settings.still_loading(pid, spent); };
    }
    // The block ends this object as soon as the client is built; its destructor joins the thread,
    // so `still_loading` is not called after that and the captured `settings` reference stays
    // valid.
    LoadingReports reports(settings.report_every, std::move(report));
    client = std::make_shared<GTPClient>(*connection, settings.command_timeout, settings.deadline);
  }
  // An engine that ended early has no load time but no overrun either, so its client is still
  // returned.
  if (!client->LoadTime() && client->Conn().LastOverrun()) {
    client->Conn().Stop();
    return NotReadyInTime(client->Conn(), settings.deadline);
  }
  return client;
}

}  // namespace orvex::gtp
