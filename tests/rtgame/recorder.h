#pragma once

// An in-memory stand-in for the real-time connection: records what the play client emits and
// delivers events to its handlers on the test's own thread.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "rtgame/play_client.h"
#include "rtgame/socketio/connection.h"
#include "utils/json_text.h"

namespace orvex::rtgame::testing {

/// One emitted event as the server would see it: its name and its payload as JSON text.
struct SentEvent {
  std::string event;
  std::string payload;

  bool operator==(const SentEvent&) const = default;
};

inline void PrintTo(const SentEvent& sent, std::ostream* out) {
  *out << sent.event << " " << sent.payload;
}

/// What one recorded connection holds; shared between the connection (owned by the play client)
/// and the test, so it outlives a connection the play client destroys.
class RecordedLink {
 public:
  explicit RecordedLink(int number) : number_(number) {}

  /// Raises an event without payload ("connection", "disconnection", "error"); false when no
  /// handler is registered or the connection is gone.
  bool Raise(const std::string& event);
  /// Delivers an event with an object payload, on the calling thread.
  bool Deliver(const std::string& event, const utils::Message& payload);
  /// Delivers an event with a payload of texts.
  bool DeliverTexts(const std::string& event, const socketio::Texts& payload);

  /// Everything emitted so far, in order.
  std::vector<SentEvent> SentEvents() const;
  /// Emitted events named `event`, in order.
  std::vector<std::string> Payloads(const std::string& event) const;
  /// Waits (up to a generous cap) until at least `count` events have been emitted.
  bool WaitForSent(size_t count) const;
  bool Closed() const;
  bool Started() const;
  /// The play client has destroyed the connection.
  bool Gone() const;
  std::string Id() const { return "sid-" + std::to_string(number_); }

 private:
  friend class RecorderConnection;

  template <typename Handler, typename... Args>
  bool Run(const std::map<std::string, Handler>& handlers, const std::string& event,
           const Args&... args);

  const int number_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, socketio::Handler> bare_;
  std::map<std::string, socketio::MessageHandler> messages_;
  std::map<std::string, socketio::TextsHandler> texts_;
  std::vector<SentEvent> sent_;
  bool closed_ = false;
  bool started_ = false;
  // Deliveries running now; the connection waits for them when destroyed, as a real client joins
  // its handler tasks. Once it is gone nothing more is delivered.
  int in_flight_ = 0;
  bool gone_ = false;
};

/// Hands out recorded connections to the play client and keeps every one of them for the test.
class Recorder {
 public:
  /// The play client's dialer. While `refuse` is set, every dial fails with "connection refused".
  socketio::Dialer MakeDialer();
  void Refuse(bool refuse);

  /// The connections dialled so far, the first one first.
  std::vector<std::shared_ptr<RecordedLink>> Links() const;
  std::shared_ptr<RecordedLink> Latest() const;
  /// The dial URLs in order.
  std::vector<std::string> DialedUrls() const;
  /// Waits (up to a generous cap) until `count` connections have been dialled.
  bool WaitForLinks(size_t count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<RecordedLink>> links_;
  std::vector<std::string> urls_;
  bool refuse_ = false;
};

}  // namespace orvex::rtgame::testing
