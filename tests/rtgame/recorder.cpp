/*
 * Replaces the real-time connection with state in memory. A dial creates a RecordedLink, keeps it
 * for the test and hands the play client a RecorderConnection that writes handlers and emitted
 * events into that link. The test raises events through the link, which runs the registered
 * handler on the calling thread, and reads back what was sent. The link's mutex guards its state
 * but is released while a handler runs, so the handler can emit on the same connection. Its
 * condition variable wakes both tests waiting for events and a destructor waiting for handlers.
 */
#include "recorder.h"

#include <chrono>

namespace orvex::rtgame::testing {

namespace {

// Bounds the waits of a failing test; a wait that succeeds returns as soon as its condition holds.
constexpr auto kCap = std::chrono::seconds(30);

}  // namespace

class RecorderConnection final : public socketio::Connection {
 public:
  explicit RecorderConnection(std::shared_ptr<RecordedLink> link) : link_(std::move(link)) {}
  // Setting gone_ first stops new deliveries, then the wait lets running ones finish, so no
  // handler outlives the connection. A handler must not destroy its own connection: its delivery
  // still counts in in_flight_ and the wait would not end.
  ~RecorderConnection() override {
    std::unique_lock lock(link_->mutex_);
    link_->gone_ = true;
    link_->changed_.wait(lock, [this] { return link_->in_flight_ == 0; });
  }

  // A second registration for the same event replaces the first.
  void On(const std::string& event, socketio::Handler handler) override {
    std::lock_guard lock(link_->mutex_);
    link_->bare_[event] = std::move(handler);
  }
  void OnMessage(const std::string& event, socketio::MessageHandler handler) override {
    std::lock_guard lock(link_->mutex_);
    link_->messages_[event] = std::move(handler);
  }
  // Delivery runs on the test's thread, so events are handled in the order the test gives them.
  void OnMessageInOrder(const std::string& event, socketio::MessageHandler handler) override {
    OnMessage(event, std::move(handler));
  }
  void OnTexts(const std::string& event, socketio::TextsHandler handler) override {
    std::lock_guard lock(link_->mutex_);
    link_->texts_[event] = std::move(handler);
  }
  void Start() override {
    std::lock_guard lock(link_->mutex_);
    link_->started_ = true;
  }
  // The payload is turned into text at once, so later changes to it don't alter the record. After
  // Close nothing is recorded and the caller gets an error.
  utils::Status Emit(const std::string& event, const utils::Message& payload) override {
    {
      std::lock_guard lock(link_->mutex_);
      if (link_->closed_) return utils::Error{"closed"};
      link_->sent_.push_back({event, utils::JsonText(payload)});
    }
    link_->changed_.notify_all();
    return {};
  }
  // Stops Emit; deliveries to handlers go on until the connection is destroyed.
  void Close() override {
    {
      std::lock_guard lock(link_->mutex_);
      link_->closed_ = true;
    }
    link_->changed_.notify_all();
  }
  std::string Id() const override { return link_->Id(); }

 private:
  std::shared_ptr<RecordedLink> link_;
};

// Checks gone_ and raises in_flight_ under one lock, so the destructor either sees this delivery
// or prevents it. The handler is copied out and called unlocked, because an Emit inside it takes
// the same mutex.
template <typename Handler, typename... Args>
bool RecordedLink::Run(const std::map<std::string, Handler>& handlers, const std::string& event,
                       const Args&... args) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto found = handlers.find(event);
    if (gone_ || found == handlers.end()) return false;
    handler = found->second;
    ++in_flight_;
  }
  // An empty stop token has no source, so the handler is never asked to stop.
  handler(std::stop_token(), args...);
  {
    std::lock_guard lock(mutex_);
    --in_flight_;
  }
  changed_.notify_all();
  return true;
}

bool RecordedLink::Raise(const std::string& event) { return Run(bare_, event); }

bool RecordedLink::Deliver(const std::string& event, const utils::Message& payload) {
  return Run(messages_, event, payload);
}

bool RecordedLink::DeliverTexts(const std::string& event, const socketio::Texts& payload) {
  return Run(texts_, event, payload);
}

std::vector<SentEvent> RecordedLink::SentEvents() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<std::string> RecordedLink::Payloads(const std::string& event) const {
  std::vector<std::string> payloads;
  for (const SentEvent& sent : SentEvents()) {
    if (sent.event == event) payloads.push_back(sent.payload);
  }
  return payloads;
}

// Returns the condition's value at the end: false means the cap passed with fewer events.
bool RecordedLink::WaitForSent(size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kCap, [&] { return sent_.size() >= count; });
}

bool RecordedLink::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool RecordedLink::Gone() const {
  std::lock_guard lock(mutex_);
  return gone_;
}

bool RecordedLink::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// The dialer keeps a pointer to this Recorder, which must outlive it. A refused dial still records
// its URL but adds no link.
socketio::Dialer Recorder::MakeDialer() {
  return [this](const std::string& url) -> utils::Result<std::unique_ptr<socketio::Connection>> {
    std::shared_ptr<RecordedLink> link;
    {
      std::lock_guard lock(mutex_);
      urls_.push_back(url);
      if (refuse_) return utils::Error{"connection refused"};
      // Numbers count successful dials from 1, so the first link's id is "sid-1".
      link = std::make_shared<RecordedLink>(static_cast<int>(links_.size()) + 1);
      links_.push_back(link);
    }
    // Waiters can wake before the caller has registered handlers on the new connection; until then
    // Raise and Deliver return false.
    changed_.notify_all();
    return std::unique_ptr<socketio::Connection>(std::make_unique<RecorderConnection>(link));
  };
}

void Recorder::Refuse(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

std::vector<std::shared_ptr<RecordedLink>> Recorder::Links() const {
  std::lock_guard lock(mutex_);
  return links_;
}

// Null before the first successful dial.
std::shared_ptr<RecordedLink> Recorder::Latest() const {
  std::lock_guard lock(mutex_);
  return links_.empty() ? nullptr : links_.back();
}

std::vector<std::string> Recorder::DialedUrls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

bool Recorder::WaitForLinks(size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kCap, [&] { return links_.size() >= count; });
}

}  // namespace orvex::rtgame::testing
