#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "gtp/client.h"
#include "gtp/connection.h"
#include "utils/result.h"

namespace orvex::gtp {

/// How an engine is started: how long it may load and who hears about it meanwhile.
struct EngineStartSettings {
  /// How long the engine may take to answer its first command.
  std::chrono::milliseconds deadline{std::chrono::minutes(10)};
  /// How long each later exchange may take unless it is given a time of its own.
  GTPConnection::Timeout command_timeout;
  /// How often `still_loading` hears that the engine has not answered yet.
  std::chrono::milliseconds report_every{std::chrono::seconds(10)};
  /// Called, on a thread of its own, with the engine's pid and the time it has loaded so far.
  std::function<void(pid_t, std::chrono::milliseconds)> still_loading;
};

/// Starts the engine of `command_line` (cut as SplitCommandLine does) and waits until it is
/// ready: until it has answered its first command. The client's LoadTime() then says how long it
/// loaded; it has none when the engine ended first (whoever restarts ended engines deals with it).
/// Fails when the engine cannot be started, or does not answer within the deadline: it is stopped
/// and reaped then.
utils::Result<std::shared_ptr<GTPClient>> StartEngine(std::string_view command_line,
                                                      const EngineStartSettings& settings);

}  // namespace orvex::gtp
