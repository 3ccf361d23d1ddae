#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "gtp/client.h"
#include "utils/result.h"

namespace orvex::rtgame {

/// How often, in the play client's seconds, the log says that an engine is still loading.
inline constexpr int64_t kLoadingReportSeconds = 10;

/// Hears, with each report that an engine is still loading, how long it has loaded so far (the
/// service manager is told that start-up goes on). Called on a thread of its own.
using LoadingHook = std::function<void(std::chrono::milliseconds)>;

/// Starts the engine `command_line` names and waits until it is ready, at most `start_deadline`:
/// until it has answered its first command, which an engine that loads a model does only once it
/// has loaded it. Meanwhile the log says every `report_every` that it is still loading, with the
/// time spent, and `still_loading` hears it; then the log gives its load time. Every later exchange
/// gets `command_timeout` unless it is given a time of its own. Fails when the engine cannot be
/// started, ends first, or is not ready in time; it is stopped then.
utils::Result<std::shared_ptr<gtp::GTPClient>> LoadEngine(const std::string& command_line,
                                                          std::chrono::milliseconds start_deadline,
                                                          std::chrono::milliseconds command_timeout,
                                                          std::chrono::milliseconds report_every,
                                                          const LoadingHook& still_loading);

}  // namespace orvex::rtgame
