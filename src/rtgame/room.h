#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "rtgame/pauses.h"

namespace orvex::rtgame {

/// The room the play client is in: a game's number, or the lobby. Only the game-state side
/// (GameSync, on its ordered worker) enters rooms; every other part reads the room when it needs
/// it and passes it with what it sends.
class Room {
 public:
  /// The room number of the lobby.
  static constexpr std::string_view kLobby = "0";

  /// Starts in the lobby; each change of room wakes the waits of `pauses`.
  explicit Room(Pauses& pauses) : pauses_(pauses) {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  std::string Id() const;
  bool InLobby() const { return Id() == kLobby; }

 private:
  friend class GameSync;
  void Enter(std::string id);

  Pauses& pauses_;
  mutable std::mutex mutex_;
  std::string id_{kLobby};
};

}  // namespace orvex::rtgame
