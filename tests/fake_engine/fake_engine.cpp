// A scripted stand-in for a GTP engine, for tests that need exact bytes, delays, stderr output
// or an engine that dies at a chosen moment. Usage: fake_engine SCRIPT [ARGS...]
//
// The script holds one directive per line; blank lines and lines starting with '#' are ignored.
// TEXT arguments take the rest of the line as written, with the escapes \n \r \t \s (space)
// \\ and \xHH, so an answer is spelled out byte for byte.
//
//   read               wait for one command line on stdin; end of input exits with status 0
//   wait-eof           read and drop command lines until end of input, then go on
//   out TEXT           write TEXT to stdout
//   err TEXT           write TEXT to stderr
//   sleep MS           pause for MS milliseconds
//   exit CODE          exit at once with status CODE
//   argv               write "= [arg1][arg2]...\n\n" with the ARGS after the script, brackets
//                      around each so that empty arguments show
//   record FILE        append every later command line read (line feed included) to FILE
//   ignore-sigterm     SIGTERM no longer ends the engine (to test escalation to SIGKILL)
//
// Serve mode, for games: the directives below configure it, "serve" runs it.
//   moves V1 V2 ...    answers to "genmove", in order; "pass" once they run out
//   moves-for COLOUR V1 V2 ...
//                      answers to "genmove COLOUR" (b, black, w or white), in order, for an
//                      engine that may be given either colour; "pass" once they run out
//   answer WORD TEXT   a command whose first word is WORD is answered with TEXT exactly
//   echo               other commands are answered "= <command line>\n\n" instead of "= \n\n"
//   delay WORD MS      a command whose first word is WORD is answered MS milliseconds late
//   analyze DIALECT W1 W2 ...
//                      the engine knows the analysing move command of DIALECT ("kata" for
//                      kata-genmove_analyze, "lz" for lz-genmove_analyze) and answers it with two
//                      report lines and "play MOVE", MOVE taken as for "genmove"; the win rates
//                      W1, W2 ... (0 to 1, the last one repeated) go to successive answers, with
//                      a score lead of 30 * (W - 0.5) in KataGo's reports
//   think MS           "genmove" and the analysing move command are answered MS milliseconds
//                      after they are read, as by an engine given a fixed time per move, however
//                      long the reports take to write. The analysing command then writes "="
//                      at once and one report line of ten candidates (the move first, each with
//                      a line of ten moves) at each whole multiple of its interval (its last
//                      word, in hundredths of a second) that falls before the MS are up, as a
//                      real engine does while it searches; then "play MOVE"
//   spend-told-time    "genmove" and the analysing move command take the time the engine was told
//                      less one second, as an engine that manages its own clock plans it: the
//                      byo-yomi period of "kgs-time_settings" or "time_settings" and the seconds
//                      of the latest "time_left"; in main time ("time_left" with 0 periods) the
//                      main time left and one period
//   hang-genmove N [FILE]
//                      the Nth "genmove" (from 1) is never answered: the engine stops reading
//                      and writing and waits for a signal, as a deadlocked engine would. With N 1
//                      every engine run from the script hangs on every "genmove". With FILE it
//                      hangs only while FILE does not exist, and creates it, so engines restarted
//                      from the same script hang once in all
//   hang-ignores-sigterm
//                      once hanging, SIGTERM no longer ends the engine (SIGKILL still does)
//   serve              answer every command until end of input; "quit" (any letter case) is
//                      answered "= \n\n" and exits 0; "protocol_version" answers "= 2"
//                      unless an "answer" says otherwise
//
// A malformed script writes "fake_engine: ..." to stderr and exits with status 97.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& message) {
  std::string text = "fake_engine: " + message + "\n";
  (void)!::write(STDERR_FILENO, text.data(), text.size());
  std::exit(97);
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written <= 0) std::exit(98);  // the reader is gone
    data.remove_prefix(static_cast<size_t>(written));
  }
}

std::string Unescape(std::string_view text) {
  static const std::map<char, char> kSimple = {
      {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'s', ' '}, {'\\', '\\'}};
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char code = text[++i];
    if (auto simple = kSimple.find(code); simple != kSimple.end()) {
      bytes += simple->second;
    } else if (code == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      Fail(std::string("unknown escape \\") + code);
    }
  }
  return bytes;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class Engine {
 public:
  explicit Engine(std::vector<std::string> args) : args_(std::move(args)) {}

  void Run(const std::string& directive, const std::string& rest) {
    if (directive == "read") {
      ReadCommand();
    } else if (directive == "wait-eof") {
      for (std::string line; std::getline(std::cin, line);) {
      }
    } else if (directive == "out") {
      WriteAll(STDOUT_FILENO, Unescape(rest));
    } else if (directive == "err") {
      WriteAll(STDERR_FILENO, Unescape(rest));
    } else if (directive == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
    } else if (directive == "exit") {
      std::exit(std::stoi(rest));
    } else if (directive == "argv") {
      WriteArgv();
    } else if (directive == "record") {
      record_path_ = rest;
    } else if (directive == "ignore-sigterm") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (directive == "moves") {
      std::istringstream words(rest);
      for (std::string move; words >> move;) moves_.push_back(move);
    } else if (directive == "moves-for") {
      std::istringstream words(rest);
      std::string colour;
      if (!(words >> colour) || ColourLetter(colour) == '?') Fail("moves-for needs COLOUR");
      std::deque<std::string>& moves = moves_for_[ColourLetter(colour)];
      for (std::string move; words >> move;) moves.push_back(move);
    } else if (directive == "answer") {
      size_t space = rest.find(' ');
      if (space == std::string::npos) Fail("answer needs WORD and TEXT");
      answers_[rest.substr(0, space)] = Unescape(rest.substr(space + 1));
    } else if (directive == "echo") {
      echo_ = true;
    } else if (directive == "delay") {
      size_t space = rest.find(' ');
      if (space == std::string::npos) Fail("delay needs WORD and MS");
      delays_[rest.substr(0, space)] = std::chrono::milliseconds(std::stol(rest.substr(space + 1)));
    } else if (directive == "analyze") {
      std::istringstream words(rest);
      if (!(words >> analyze_dialect_) ||
          (analyze_dialect_ != "kata" && analyze_dialect_ != "lz")) {
        Fail("analyze needs DIALECT kata or lz");
      }
      for (double rate; words >> rate;) win_rates_.push_back(rate);
      if (win_rates_.empty()) Fail("analyze needs at least one win rate");
    } else if (directive == "think") {
      think_ = std::chrono::milliseconds(std::stol(rest));
    } else if (directive == "spend-told-time") {
      spends_told_time_ = true;
    } else if (directive == "hang-genmove") {
      std::istringstream words(rest);
      if (!(words >> hang_at_genmove_) || hang_at_genmove_ < 1) Fail("hang-genmove needs N >= 1");
      words >> hang_once_file_;
    } else if (directive == "hang-ignores-sigterm") {
      hang_ignores_sigterm_ = true;
    } else if (directive == "serve") {
      Serve();
    } else {
      Fail("unknown directive " + directive);
    }
  }

 private:
  // The next command line without its line feed; end of input ends the engine.
  std::string ReadCommand() {
    std::string line;
    if (!std::getline(std::cin, line)) std::exit(0);
    if (!record_path_.empty()) {
      std::ofstream(record_path_, std::ios::app) << line << (std::cin.eof() ? "" : "\n");
    }
    return line;
  }

  void WriteArgv() {
    std::string text = "= ";
    for (const std::string& arg : args_) text += "[" + arg + "]";
    WriteAll(STDOUT_FILENO, text + "\n\n");
  }

  void Serve() {
    if (!answers_.count("protocol_version")) answers_["protocol_version"] = "= 2\n\n";
    while (true) {
      std::string line = ReadCommand();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string word = line.substr(0, line.find(' '));
      NoteClock(line, word);
      const Clock::time_point asked = Clock::now();
      const Clock::time_point thought = asked + ThinkingTime(word);
      if (word == "genmove" && ++genmoves_ == hang_at_genmove_ && MayHang()) Hang();
      if (auto delay = delays_.find(word); delay != delays_.end()) {
        std::this_thread::sleep_for(delay->second);
      }
      if ((think_.count() > 0 || spends_told_time_) && IsAnalyzeCommand(word)) {
        AnswerWhileThinking(line, asked, thought);
        continue;
      }
      if (word == "genmove") std::this_thread::sleep_until(thought);
      WriteAll(STDOUT_FILENO, AnswerTo(line, word));
      if (Lower(word) == "quit") std::exit(0);
    }
  }

  // Keeps what the engine is told of its clock: the period of the time settings, the latest
  // "time_left".
  void NoteClock(const std::string& line, const std::string& word) {
    std::istringstream words(line.substr(word.size()));
    if (word == "kgs-time_settings") {
      std::string kind;
      double main = 0;
      words >> kind >> main >> told_period_;
    } else if (word == "time_settings") {
      double main = 0;
      words >> main >> told_period_;
    } else if (word == "time_left") {
      std::string colour;
      words >> colour >> told_seconds_ >> told_periods_;
      told_time_left_ = true;
    }
  }

  // How long the move command `word` takes: the fixed thinking time, or with spend-told-time
  // what the clock allows less one second.
  std::chrono::milliseconds ThinkingTime(const std::string& word) const {
    if (!spends_told_time_ || (word != "genmove" && !IsAnalyzeCommand(word))) return think_;
    if (!told_time_left_) return think_;
    double seconds = told_seconds_;
    if (told_periods_ == 0) seconds += told_period_;
    return std::chrono::milliseconds(std::max<long>(0, std::lround((seconds - 1) * 1000)));
  }

  // Whether the hang may happen: always, or once in all when a file marks that it did.
  bool MayHang() const {
    return hang_once_file_.empty() || !std::filesystem::exists(hang_once_file_);
  }

  [[noreturn]] void Hang() {
    if (!hang_once_file_.empty()) std::ofstream(hang_once_file_) << "hung\n";
    if (hang_ignores_sigterm_) ::signal(SIGTERM, SIG_IGN);
    while (true) ::pause();
  }

  std::string AnswerTo(const std::string& line, const std::string& word) {
    if (auto scripted = answers_.find(word); scripted != answers_.end()) return scripted->second;
    if (word == "genmove") return "= " + NextMoveFor(line.substr(word.size())) + "\n\n";
    if (word == "known_command" && !analyze_dialect_.empty()) {
      return line.substr(word.size() + 1) == AnalyzeCommand() ? "= true\n\n" : "= false\n\n";
    }
    if (IsAnalyzeCommand(word)) return AnalyzedMove();
    if (echo_) return "= " + line + "\n\n";
    return "= \n\n";
  }

  bool IsAnalyzeCommand(const std::string& word) const {
    return !analyze_dialect_.empty() && word == AnalyzeCommand();
  }

  std::string AnalyzeCommand() const {
    return analyze_dialect_ == "kata" ? "kata-genmove_analyze" : "lz-genmove_analyze";
  }

  // One candidate of a report, in the dialect's own scale of win rates.
  std::string Candidate(const std::string& move, int order, int visits, double win_rate,
                        const std::string& line_after) const {
    std::ostringstream text;
    text << "info move " << move << " visits " << visits << " winrate ";
    if (analyze_dialect_ == "kata") {
      text << win_rate << " scoreLead " << 30 * (win_rate - 0.5);
    } else {
      text << static_cast<int>(win_rate * 10000) << " prior 1000 lcb 100";
    }
    text << " order " << order << " pv " << move << line_after;
    return text.str();
  }

  double NextWinRate() {
    const double win_rate = win_rates_.front();
    if (win_rates_.size() > 1) win_rates_.pop_front();
    return win_rate;
  }

  std::string AnalyzedMove() {
    const double win_rate = NextWinRate();
    const std::string move = NextMove();
    return "=\n" + Candidate("A2", 0, 3, 0.99, " A1 pass") + "\n" +
           Candidate(move, 0, 40, win_rate, " A1 pass") + "\nplay " + move + "\n\n";
  }

  // Answers the analysing command `line`, read at `asked`, as an engine searching until `thought`
  // does: at once "=", then a report at each interval the command asks for, then "play MOVE" when
  // time is up.
  void AnswerWhileThinking(const std::string& line, Clock::time_point asked,
                           Clock::time_point thought) {
    const double win_rate = NextWinRate();
    const std::string move = NextMove();
    const long interval_centis = std::atol(line.substr(line.rfind(' ') + 1).c_str());
    const std::chrono::milliseconds interval(10 * interval_centis);
    WriteAll(STDOUT_FILENO, "=\n");
    int reports = 0;
    for (auto at = asked + interval; interval_centis > 0 && at < thought; at += interval) {
      std::this_thread::sleep_until(at);
      WriteAll(STDOUT_FILENO, SearchReport(move, ++reports, win_rate));
    }
    std::this_thread::sleep_until(thought);
    WriteAll(STDOUT_FILENO, "play " + move + "\n\n");
  }

  // The `reports`th report of a search that settles on `move`: ten candidates, each followed
  // by a line of ten moves.
  std::string SearchReport(const std::string& move, int reports, double win_rate) const {
    static constexpr std::string_view kColumns = "ABCDEFGHJKLMNOPQRST";
    std::string report;
    for (int order = 0; order < 10; ++order) {
      const std::string candidate =
          order == 0 ? move : std::string(1, kColumns[order]) + std::to_string(order);
      std::string line_after;
      for (int step = 1; step < 10; ++step) {
        line_after += " " + std::string(1, kColumns[(order + step) % kColumns.size()]) +
                      std::to_string(step + 1);
      }
      if (order > 0) report += " ";
      report += Candidate(candidate, order, 100 * reports / (order + 1),
                          win_rate * (10 - order) / 10, line_after);
    }
    return report + "\n";
  }

  std::string NextMove() { return TakeFront(moves_); }

  // The next move of the colour named in `args` when moves-for gave that colour any, else the
  // next of "moves".
  std::string NextMoveFor(const std::string& args) {
    std::istringstream words(args);
    std::string colour;
    words >> colour;
    auto own = moves_for_.find(ColourLetter(colour));
    return own == moves_for_.end() ? NextMove() : TakeFront(own->second);
  }

  static std::string TakeFront(std::deque<std::string>& moves) {
    if (moves.empty()) return "pass";
    std::string move = moves.front();
    moves.pop_front();
    return move;
  }

  // 'b' or 'w' for a GTP colour word in any letter case, '?' for anything else.
  static char ColourLetter(const std::string& word) {
    const std::string lower = Lower(word);
    if (lower == "b" || lower == "black") return 'b';
    if (lower == "w" || lower == "white") return 'w';
    return '?';
  }

  std::vector<std::string> args_;
  std::string record_path_;
  std::deque<std::string> moves_;
  std::map<char, std::deque<std::string>> moves_for_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  bool echo_ = false;
  std::string analyze_dialect_;  // empty: no analysing move command
  std::deque<double> win_rates_;
  std::chrono::milliseconds think_{0};  // 0: answer at once
  bool spends_told_time_ = false;
  double told_period_ = 0;
  double told_seconds_ = 0;
  long told_periods_ = 0;
  bool told_time_left_ = false;
  long hang_at_genmove_ = 0;  // 0: never
  std::string hang_once_file_;
  bool hang_ignores_sigterm_ = false;
  long genmoves_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: fake_engine SCRIPT [ARGS...]");
  std::ifstream script(argv[1]);
  if (!script) Fail(std::string("cannot read ") + argv[1]);
  Engine engine(std::vector<std::string>(argv + 2, argv + argc));
  for (std::string line; std::getline(script, line);) {
    if (line.empty() || line.front() == '#') continue;
    size_t space = line.find(' ');
    engine.Run(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  return 0;
}
