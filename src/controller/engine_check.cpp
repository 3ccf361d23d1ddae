/*
 * Tries an engine by starting it, sending it the board size under a time limit and queueing it for
 * a background thread to stop. The exchange runs on the caller's thread beside a watchdog thread
 * of its own. cancel_mutex_ guards the cancelled flag and mutex_ the queue.
 */
#include "controller/engine_check.h"

#include <utility>

#include "gtp/client.h"
#include "utils/thread_name.h"

namespace orvex::controller {

namespace {

constexpr char kConnectionError[] = "[connection] gtp setting is error,please confirm";
constexpr char kClientError[] = "[client] gtp setting is error,please confirm";

}  // namespace

EngineChecker::EngineChecker(std::chrono::milliseconds limit)
    : limit_(limit), stopper_([this](std::stop_token stop) { StopRetired(stop); }) {}

EngineChecker::~EngineChecker() = default;

utils::Status EngineChecker::Check(std::string_view path, int64_t board_size) {
  auto engine = gtp::NewConnectionByPath(path);
  if (!engine.ok()) return utils::Error{kConnectionError};
  utils::Status answered = Exchange(*engine, board_size);
  Retire(std::move(engine).value());
  return answered;
}

// Each return destroys the watchdog, which requests its stop and joins it, so its reference to
// `engine` stays valid.
utils::Status EngineChecker::Exchange(const std::shared_ptr<gtp::GTPConnection>& engine,
                                      int64_t board_size) const {
  // The client's own exchanges have no time limit; past the limit, or when the checks are
  // cancelled, the watchdog closes the engine's pipes, which ends whatever exchange is waiting.
  std::jthread watchdog([this, &engine](std::stop_token answered) {
    bool cut = false;
    {
      std::unique_lock lock(cancel_mutex_);
      // wait_for gives false both on a timeout and when the exchange ended first; the stop token
      // tells the two apart.
      cut = cancelled_changed_.wait_for(lock, answered, limit_, [this] { return cancelled_; }) ||
            !answered.stop_requested();
    }
    if (cut) engine->Close();
  });
  auto client = gtp::NewGtpClient(engine);
  if (!client->BoardSize(static_cast<int>(board_size)).ok()) return utils::Error{kClientError};
  return {};
}

void EngineChecker::CancelAll() {
  {
    std::lock_guard lock(cancel_mutex_);
    cancelled_ = true;
  }
  cancelled_changed_.notify_all();
}

void EngineChecker::Retire(std::shared_ptr<gtp::GTPConnection> engine) {
  {
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(engine));
  }
  retired_added_.notify_one();
}

void EngineChecker::StopRetired(std::stop_token stop) {
  utils::NameThisThread("engine check");
  std::unique_lock lock(mutex_);
  // After a stop request the wait still gives true while engines are queued, so the queue is
  // drained before the thread ends.
  while (retired_added_.wait(lock, stop, [this] { return !retired_.empty(); })) {
    std::shared_ptr<gtp::GTPConnection> engine = std::move(retired_.front());
    retired_.pop_front();
    // Unlocked so that Retire need not wait for a slow Stop.
    lock.unlock();
    engine->Stop();
    engine.reset();
    lock.lock();
  }
}

}  // namespace orvex::controller
