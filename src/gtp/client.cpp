/*
 * Turns each engine command into one GTP line, sends it over the connection and hands back the
 * answer or the error. Building a client starts a thread that reads standard error and then blocks
 * on the first exchange, so a finished client has either heard from its engine or failed to. Later
 * commands go through the private Exec, which fills in the default time limit, except the
 * analysing move, which needs its own answer reader. The standard error thread and callers share
 * the latest text under one mutex; remembered command answers have another.
 */
#include "gtp/client.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "gtp/answer.h"
#include "utils/number_text.h"
#include "utils/thread_name.h"

namespace orvex::gtp {

namespace {

// std::tolower is undefined for negative values other than EOF, so each byte is passed as unsigned
// char.
std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The shortest digits that read back as the same float, written without an exponent: 7.5, 0.1.
std::string PlainFloat(float value) {
  // fmt switches to an exponent for very small or large values (0.00001f prints as "1e-05"), so
  // its text is read back and written out plainly.
  return utils::ShortestPlain(utils::ParseFloatText(fmt::format("{}", value)));
}

}  // namespace

GTPClient::GTPClient(std::shared_ptr<GTPConnection> conn, GTPConnection::Timeout command_timeout,
                     GTPConnection::Timeout first_answer_timeout)
    : conn_(std::move(conn)), command_timeout_(command_timeout) {
  // Reading starts before the first command is sent: an engine that logs a lot while loading could
  // otherwise fill the standard error pipe and block before it answers.
  stderr_reader_ = std::jthread([this](std::stop_token stop) {
    utils::NameThisThread("engine stderr");
    conn_->GetOtherInfo([this](const std::string& text) { StoreResult(text); }, stop);
  });
  const auto asked = std::chrono::steady_clock::now();
  auto version = conn_->Exec("protocol_version", first_answer_timeout);
  // A refusal also gives "2" here, yet still sets the load time below, because Answered counts it
  // as an answer.
  protocol_version_ = version ? *version : "2";
  if (Answered(version)) {
    load_time_ = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
  }
}

// A refusal is an answer too; an exchange that ran out of time or found the engine gone is none.
bool GTPClient::Answered(const utils::Result<std::string>& reply) const {
  // LastOverrun is never cleared, so after one time-out every failed reply counts as unanswered.
  return reply.ok() || (!conn_->LastOverrun() && reply.error().text != kEngineGone);
}

// Members go in reverse order, so the reader thread is asked to stop and joined while conn_ and
// the mutexes still exist. The engine itself is stopped only if this client held the last
// reference to the connection.
GTPClient::~GTPClient() = default;

std::unique_ptr<GTPClient> NewGtpClient(std::shared_ptr<GTPConnection> conn,
                                        GTPConnection::Timeout command_timeout) {
  // The first exchange gets `command_timeout` too, and this call blocks until it is over; with no
  // timeout, that is as long as the engine loads.
  return std::make_unique<GTPClient>(std::move(conn), command_timeout);
}

utils::Result<std::string> GTPClient::Exec(std::string_view cmd, GTPConnection::Timeout timeout) {
  // This tests whether a time was given, not how long it is: 0 ms is passed on as 0 ms and does
  // not become the default.
  return conn_->Exec(cmd, timeout ? timeout : command_timeout_);
}

// Runs on the standard error thread. `text` is everything collected so far, so it replaces the old
// value instead of being appended.
void GTPClient::StoreResult(const std::string& text) {
  std::lock_guard lock(result_mutex_);
  result_ = text;
}

std::string GTPClient::Result() const {
  std::lock_guard lock(result_mutex_);
  return result_;
}

bool GTPClient::KnowCommand(std::string_view cmd, GTPConnection::Timeout timeout) {
  auto answer = Exec(fmt::format("known_command {}", cmd), timeout);
  return answer && ToLowerAscii(TrimSpace(*answer)) == "true";
}

bool GTPClient::KnowCommandRemembered(std::string_view cmd, GTPConnection::Timeout timeout) {
  {
    // The lock covers the lookup alone, so a slow engine does not hold up callers asking about
    // commands already known.
    std::lock_guard lock(known_commands_mutex_);
    if (auto known = known_commands_.find(cmd); known != known_commands_.end()) {
      return known->second;
    }
  }
  const bool known = KnowCommand(cmd, timeout);
  std::lock_guard lock(known_commands_mutex_);
  // Two threads may both have missed the entry and asked the engine; emplace keeps whichever
  // result was stored first.
  known_commands_.emplace(cmd, known);
  return known;
}

utils::Result<std::string> GTPClient::GenMove(sgf::Colour color, GTPConnection::Timeout timeout) {
  return Exec(fmt::format("genmove {}", sgf::EngineWord(color)), timeout);
}

utils::Result<AnalyzedMove> GTPClient::GenMoveAnalyzed(sgf::Colour color, AnalysisDialect dialect,
                                                       int64_t interval_centis,
                                                       GTPConnection::Timeout timeout) {
  const std::string command =
      fmt::format("{} {} {}", AnalyzeCommandName(dialect), sgf::EngineWord(color), interval_centis);
  // Calls the connection directly because the private Exec takes no answer reader, and so repeats
  // its choice of time limit.
  auto answer = conn_->Exec(command, timeout ? timeout : command_timeout_, KeepSuccessfulAnswer);
  if (!answer) return answer.error();
  return ReadAnalyzedAnswer(*answer, dialect);
}

utils::Result<std::string> GTPClient::Komi(float komi) {
  return Exec(fmt::format("komi {}", PlainFloat(komi)));
}

utils::Result<std::string> GTPClient::Custom(std::string_view com) { return Exec(com); }

utils::Result<std::string> GTPClient::Handicap(int handicap) {
  return Exec(fmt::format("fixed_handicap {}", handicap));
}

utils::Result<std::string> GTPClient::Move(sgf::Colour color, std::string_view coor) {
  return Exec(fmt::format("play {} {}", sgf::EngineWord(color), coor));
}

utils::Result<std::string> GTPClient::LoadSgf(std::string_view file, int /*move*/) {
  return Exec(fmt::format("loadsgf {}", file));
}

utils::Result<std::string> GTPClient::FinalStatusList(std::string_view cmd) {
  return Exec(fmt::format("final_status_list {}", cmd));
}

utils::Result<std::string> GTPClient::SetLevel(int level) {
  return Exec(fmt::format("level {}", level));
}

utils::Result<std::string> GTPClient::SetRandomSeed(int seed) {
  return Exec(fmt::format("set_random_seed {}", seed));
}

utils::Result<std::string> GTPClient::BoardSize(int size) {
  return Exec(fmt::format("boardsize {}", size));
}

utils::Result<std::string> GTPClient::ShowBoard() { return Exec("showboard"); }

utils::Result<std::string> GTPClient::ClearBoard() { return Exec("clear_board"); }

utils::Result<std::string> GTPClient::PrintSgf() { return Exec("printsgf"); }

utils::Result<std::string> GTPClient::TimeSetting(int baseTime, int byoTime, int byoStones) {
  return Exec(fmt::format("time_settings {} {} {}", baseTime, byoTime, byoStones));
}

utils::Result<std::string> GTPClient::KGSTimeSetting(int mainTime, int readTime, int readLimit) {
  // The word "byoyomi" is fixed, so this sends no other KGS time system.
  return Exec(fmt::format("kgs-time_settings byoyomi {} {} {}", mainTime, readTime, readLimit));
}

utils::Result<std::string> GTPClient::TimeLeft(sgf::Colour color, int64_t seconds, int64_t stones,
                                               GTPConnection::Timeout timeout) {
  return Exec(fmt::format("time_left {} {} {}", sgf::EngineWord(color), seconds, stones), timeout);
}

utils::Result<std::string> GTPClient::FinalScore() { return Exec("final_score"); }

utils::Result<std::string> GTPClient::Quit() { return Exec("Quit"); }

}  // namespace orvex::gtp
