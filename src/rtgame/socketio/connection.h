#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "utils/json_text.h"
#include "utils/result.h"

namespace orvex::socketio {

/// The payload shape of events whose members are all texts ("notice").
using Texts = std::map<std::string, std::string>;

/// Event handlers. Each gets a stop token that is signalled when the connection's owner shuts it
/// down, so a handler that waits for long can give up promptly.
using Handler = std::function<void(std::stop_token)>;
using MessageHandler = std::function<void(std::stop_token, const utils::Message&)>;
using TextsHandler = std::function<void(std::stop_token, const Texts&)>;

/// Names of the two events that the connection raises itself rather than receives.
inline constexpr char kConnectionEvent[] = "connection";
inline constexpr char kDisconnectionEvent[] = "disconnection";

/// What the play client needs of a real-time connection: named events in and out.
///
/// Register every handler, then Start(): nothing is delivered before Start(), so no event (in
/// particular "connection") can arrive while handlers are still missing. "connection" is raised
/// when the server opens the session, before any later packet is read; "disconnection" once when
/// the connection ends for whatever reason. Every other event runs in a task of its own, so
/// handlers of different events run at the same time, unless it was registered to run in order. A
/// registered event whose payload does not decode into the handler's shape is dropped.
class Connection {
 public:
  virtual ~Connection() = default;

  /// Handler for an event whose payload is not looked at (and for the two raised events).
  virtual void On(const std::string& event, Handler handler) = 0;
  /// Handler for an event whose payload is a JSON object; numbers arrive as doubles.
  virtual void OnMessage(const std::string& event, MessageHandler handler) = 0;
  /// Handler for an event whose payload is an object of texts; a null member reads as empty
  /// text, and any other non-text member drops the event.
  virtual void OnTexts(const std::string& event, TextsHandler handler) = 0;
  /// Like OnMessage, but the handler runs on the connection's reader before the next packet is
  /// read, so such handlers see their events in the order they arrived. It must return at once
  /// (hand the event on and leave).
  virtual void OnMessageInOrder(const std::string& event, MessageHandler handler) = 0;

  /// Starts delivering events to the handlers registered so far.
  virtual void Start() = 0;

  /// Queues `event` with `payload` for sending; fails when the connection is closed or its
  /// outgoing queue is full (the event is then lost).
  virtual utils::Status Emit(const std::string& event, const utils::Message& payload) = 0;

  /// Closes the connection; "disconnection" follows unless it already happened. Returns at once.
  virtual void Close() = 0;

  /// The session id the server gave in its open packet; empty before "connection".
  virtual std::string Id() const = 0;
};

/// Opens a real-time connection to a "ws://" connection URL. The connection must deliver nothing
/// before Start(), so that the play client can register its handlers first.
using Dialer =
    std::function<utils::Result<std::unique_ptr<Connection>>(const std::string& connection_url)>;

}  // namespace orvex::socketio
