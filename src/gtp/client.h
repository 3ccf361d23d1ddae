#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "go/colour.h"
#include "gtp/analysis.h"
#include "gtp/connection.h"
#include "utils/result.h"

namespace orvex::gtp {

/// The GTP command set over one engine connection. Each command formats one command line, runs
/// one exchange through GTPConnection::Exec and returns its result unchanged; nothing is checked
/// before sending. Colours go out as their engine words (sgf::EngineWord).
///
/// The client keeps its connection for its whole life and drains the engine's standard error on
/// a thread of its own, which it stops and joins when destroyed.
///
/// An exchange given no time of its own gets the client's `command_timeout` (none: it waits as
/// long as the engine takes).
///
/// The first exchange, "protocol_version", is the engine's start: an engine that loads a model
/// answers it only once it has loaded it, so it gets a time of its own, `first_answer_timeout`.
/// An engine that answered it (even with a refusal) is ready; the time it took is its load time.
class GTPClient {
 public:
  explicit GTPClient(std::shared_ptr<GTPConnection> conn,
                     GTPConnection::Timeout command_timeout = std::nullopt)
      : GTPClient(std::move(conn), command_timeout, command_timeout) {}
  GTPClient(std::shared_ptr<GTPConnection> conn, GTPConnection::Timeout command_timeout,
            GTPConnection::Timeout first_answer_timeout);
  ~GTPClient();
  GTPClient(const GTPClient&) = delete;
  GTPClient& operator=(const GTPClient&) = delete;

  GTPConnection& Conn() { return *conn_; }
  /// The engine's answer to "protocol_version", or "2" when that exchange failed.
  const std::string& ProtocolVersion() const { return protocol_version_; }
  /// How long the engine took to answer its first command; none when it never answered it (it
  /// ended, or ran out of the time it was given).
  std::optional<std::chrono::milliseconds> LoadTime() const { return load_time_; }
  /// The latest standard-error text handed over by the connection's reader.
  std::string Result() const;

  /// True only when the engine answers "true" (in any letter case) to "known_command <cmd>"
  /// (within `timeout`, when one is given).
  bool KnowCommand(std::string_view cmd, GTPConnection::Timeout timeout = std::nullopt);
  /// KnowCommand asked of this engine once per command, within `timeout`; later calls give the
  /// first answer. A failed exchange counts as false here too and is remembered as well: it
  /// leaves the connection unusable (an ended engine, or a time-out, which breaks it).
  bool KnowCommandRemembered(std::string_view cmd, GTPConnection::Timeout timeout = std::nullopt);
  utils::Result<std::string> GenMove(sgf::Colour color,
                                     GTPConnection::Timeout timeout = std::nullopt);
  /// The analysing form of "genmove" in `dialect`, reporting every `interval_centis`
  /// hundredths of a second: "kata-genmove_analyze white 50".
  utils::Result<AnalyzedMove> GenMoveAnalyzed(sgf::Colour color, AnalysisDialect dialect,
                                              int64_t interval_centis,
                                              GTPConnection::Timeout timeout = std::nullopt);
  utils::Result<std::string> Komi(float komi);
  utils::Result<std::string> Custom(std::string_view com);
  utils::Result<std::string> Handicap(int handicap);
  utils::Result<std::string> Move(sgf::Colour color, std::string_view coor);
  /// Loads `file`; no GTP command line carries a move number, so `move` is not sent.
  utils::Result<std::string> LoadSgf(std::string_view file, int move);
  utils::Result<std::string> FinalStatusList(std::string_view cmd);
  utils::Result<std::string> SetLevel(int level);
  utils::Result<std::string> SetRandomSeed(int seed);
  utils::Result<std::string> BoardSize(int size);
  utils::Result<std::string> ShowBoard();
  utils::Result<std::string> ClearBoard();
  utils::Result<std::string> PrintSgf();
  utils::Result<std::string> TimeSetting(int baseTime, int byoTime, int byoStones);
  utils::Result<std::string> KGSTimeSetting(int mainTime, int readTime, int readLimit);
  /// "time_left <colour word> <seconds> <stones>", within `timeout`.
  utils::Result<std::string> TimeLeft(sgf::Colour color, int64_t seconds, int64_t stones,
                                      GTPConnection::Timeout timeout = std::nullopt);
  utils::Result<std::string> FinalScore();
  utils::Result<std::string> Quit();

 private:
  void StoreResult(const std::string& text);
  bool Answered(const utils::Result<std::string>& reply) const;
  utils::Result<std::string> Exec(std::string_view cmd,
                                  GTPConnection::Timeout timeout = std::nullopt);

  std::shared_ptr<GTPConnection> conn_;
  const GTPConnection::Timeout command_timeout_;
  std::string protocol_version_;
  std::optional<std::chrono::milliseconds> load_time_;
  mutable std::mutex result_mutex_;
  std::string result_;
  std::mutex known_commands_mutex_;  // never held across an exchange
  std::map<std::string, bool, std::less<>> known_commands_;
  std::jthread stderr_reader_;  // last member: stopped and joined before the rest goes
};

/// Makes a client over `conn`, starts draining the engine's standard error and asks the engine
/// for its protocol version. It does not fail.
std::unique_ptr<GTPClient> NewGtpClient(std::shared_ptr<GTPConnection> conn,
                                        GTPConnection::Timeout command_timeout = std::nullopt);

}  // namespace orvex::gtp
