#include "rtgame/play_client.h"

namespace orvex::rtgame {

Game::Game(config::ConfigStore& config, user::Session& session, status::StatusBoard& status,
           const archive::GameArchive& games, GameOptions options)
    : config_(config),
      rt_url_(options.endpoints.rt_url),
      pauses_(options.second),
      link_(std::move(options.dial), Events(), pauses_, session, status),
      requests_(options.endpoints.comment, link_, room_, session),
      seat_(pauses_, status, std::move(options.engine_loading)),
      lobby_(options.endpoints.rt_url, options.endpoints.my_list, config, session, link_, room_,
             pauses_, status, std::move(options.in_lobby),
             [this](std::string room) { sync_.RequestRoom(std::move(room)); }),
      sync_({.login = options.endpoints.login, .score = options.endpoints.score}, config, session,
            link_, room_, seat_, lobby_, requests_, pauses_, status, games) {}

Game::~Game() {
  pauses_.Stop();
  // A job waiting for the engine gets its answer (a failure) once the engine is stopped.
  seat_.StopEngine();
  // No event reaches the parts once the connections are gone.
  link_.Shutdown();
  // The seat and the lobby hand work to the game state: they stop first.
  seat_.Stop();
  lobby_.Stop();
}

utils::Status Game::LoadGTP() { return seat_.LoadGTP(SeatSettingsOf(config_.Snapshot())); }

// Events reach the parts only once a connection is dialled, after construction.
EventTable Game::Events() {
  EventTable events;
  for (const std::string& event : GameSync::Events()) {
    events.in_order[event] = [this, event](const utils::Message& payload) {
      sync_.Receive(event, payload);
    };
  }
  events.concurrent["gg_undo"] = [this](const utils::Message&) { requests_.RefuseUndo(); };
  events.concurrent["draw"] = [this](const utils::Message&) { requests_.RefuseDraw(); };
  events.texts["notice"] = [this](const socketio::Texts& payload) { lobby_.OnNotice(payload); };
  return events;
}

void Game::Drain() {
  lobby_.Drain();
  pauses_.Notify();
}

void Game::StopNow() {
  stop_now_ = true;
  pauses_.Notify();
}

std::optional<std::string> Game::WaitUntilDrained() {
  pauses_.WaitUntil([this] { return stop_now_ || (lobby_.Draining() && room_.InLobby()); });
  const std::string room = room_.Id();
  if (room == Room::kLobby) return std::nullopt;
  return room;
}

// The engine's answers and the lobby's room requests come back to the game state.
void Game::Settle() {
  sync_.WaitIdle();
  lobby_.WaitIdle();
  sync_.WaitIdle();
  seat_.WaitIdle();
  sync_.WaitIdle();
  requests_.WaitIdle();
}

utils::Result<std::unique_ptr<Game>> NewGame(config::ConfigStore& config, user::Session& session,
                                             status::StatusBoard& status,
                                             const archive::GameArchive& games,
                                             GameOptions options) {
  auto game = std::make_unique<Game>(config, session, status, games, std::move(options));
  if (auto loaded = game->LoadGTP(); !loaded) return loaded.error();
  if (auto connected = game->LoadSocket(); !connected) return connected.error();
  return game;
}

}  // namespace orvex::rtgame
