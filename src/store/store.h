#pragma once

#include "rtgame/play_client.h"

namespace orvex::store {

/// The one play client of the process: null until NewGame has made it, never replaced after.
/// Written once by the main task before any other task reads it.
rtgame::Game* RTGame();

/// Creates the play client with the built-in real-time URL and keeps it for the life of the
/// process; a failure ends the process through CheckError.
void NewGame();

}  // namespace orvex::store
