/*
 * Starts an engine, logs its progress while it loads and sorts the outcome. A start error goes
 * back to the caller unchanged. A client that comes back is judged by its load time, which is
 * missing when the engine ended before its first answer.
 */
#include "rtgame/seat/engine_loader.h"

#include "gtp/engine_start.h"
#include "rtgame/duration_text.h"
#include "utils/log.h"

namespace orvex::rtgame {

utils::Result<std::shared_ptr<gtp::GTPClient>> LoadEngine(const std::string& command_line,
                                                          std::chrono::milliseconds start_deadline,
                                                          std::chrono::milliseconds command_timeout,
                                                          std::chrono::milliseconds report_every,
                                                          const LoadingHook& still_loading) {
  const gtp::EngineStartSettings settings{
      .deadline = start_deadline,
      .command_timeout = command_timeout,
      .report_every = report_every,
      .still_loading =
          [&still_loading](pid_t pid, std::chrono::milliseconds spent) {
            utils::Logf("the engine (pid {}) is still loading: {} so far\n", pid,
                        FormatDuration(spent));
            // The hook may be empty, as EngineSeat's default is, and calling an empty
            // std::function throws.
            if (still_loading) still_loading(spent);
          },
  };
  auto engine = gtp::StartEngine(command_line, settings);
  if (!engine) return engine.error();
  if (!(*engine)->LoadTime()) {
    utils::Logf("the engine (pid {}) ended before it answered its first command\n",
                (*engine)->Conn().Pid());
    // Still a success result: EngineSeat::Load reads LoadTime() itself and installs this client
    // too, only without logging success.
    return engine;
  }
  utils::Logf("the engine (pid {}) is ready: it loaded in {}\n", (*engine)->Conn().Pid(),
              FormatDuration(*(*engine)->LoadTime()));
  return engine;
}

}  // namespace orvex::rtgame
