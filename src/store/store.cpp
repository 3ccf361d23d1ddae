/*
 * Keeps the play client in a function-local static that owns it; RTGame lends a plain pointer.
 */
#include "store/store.h"

#include <memory>

#include "utils/check_error.h"
#include "utils/config/endpoints.h"

namespace orvex::store {

namespace {

std::unique_ptr<rtgame::Game>& Holder() {
  static std::unique_ptr<rtgame::Game> game;
  return game;
}

}  // namespace

rtgame::Game* RTGame() { return Holder().get(); }

void NewGame() {
  auto game = rtgame::NewGame(config::RTUrl);
  // CheckError must not return here, as the next line dereferences the result.
  if (!game) utils::CheckError(game.error());
  Holder() = std::move(*game);
}

}  // namespace orvex::store
