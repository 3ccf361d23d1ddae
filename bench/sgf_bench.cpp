// Times the record's two hot paths beside the straightforward form of the same rules:
// (a) reading a 300-move 19x19 game and replaying it to the end, (b) recording whole random games
// move by move. Prints the speed-up of each pair after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "gtp/sgf/sgf_reader.h"
#include "straightforward_record.h"

namespace orvex::bench {
namespace {

using sgf::Kifu;
using sgf::Stone;

// A random legal game on a size x size board that never fills its own one-point eyes, played
// until both sides pass or `max_moves` moves.
std::vector<Stone> RandomGame(int32_t size, unsigned seed, int max_moves) {
  Kifu kifu = sgf::ParseSgf("(;SZ[" + std::to_string(size) + "])");
  kifu.Last();
  std::mt19937 random(seed);
  std::vector<Stone> moves;
  int passes = 0;
  for (int32_t colour = sgf::B; passes < 2 && static_cast<int>(moves.size()) < max_moves;
       colour = -colour) {
    std::vector<Stone> candidates;
    for (int32_t x = 0; x < size; ++x) {
      for (int32_t y = 0; y < size; ++y) {
        if (kifu.CurPos.GetPosition(x, y) != sgf::Empty) continue;
        bool own_eye = true;
        for (const Stone& next : kifu.CurPos.Neighbar4(x, y)) {
          own_eye = own_eye && kifu.CurPos.GetPosition(next.X, next.Y) == colour;
        }
        if (!own_eye) candidates.push_back(Stone{x, y, colour});
      }
    }
    std::shuffle(candidates.begin(), candidates.end(), random);
    Stone chosen{-1, -1, colour};
    for (const Stone& candidate : candidates) {
      if (kifu.Play(candidate)) {
        chosen = candidate;
        break;
      }
    }
    if (chosen.X < 0) kifu.Play(chosen);
    passes = chosen.X < 0 ? passes + 1 : 0;
    moves.push_back(chosen);
  }
  return moves;
}

std::string GameText() {
  Kifu kifu = sgf::ParseSgf("(;GM[1]FF[4]SZ[19]KM[6.5])");
  kifu.Last();
  for (const Stone& move : RandomGame(19, 7, 300)) kifu.Play(move);
  return kifu.ToCurSgf();
}

const std::string& Game300() {
  static const std::string text = GameText();
  return text;
}

const std::vector<std::vector<Stone>>& RandomGames() {
  static const std::vector<std::vector<Stone>> games = [] {
    std::vector<std::vector<Stone>> list;
    for (unsigned seed = 1; seed <= 8; ++seed) list.push_back(RandomGame(19, seed, 2000));
    return list;
  }();
  return games;
}

void BM_ParseAndLast(benchmark::State& state) {
  const std::string& text = Game300();
  for (auto _ : state) {
    Kifu kifu = sgf::ParseSgf(text);
    benchmark::DoNotOptimize(kifu.Last());
  }
}

void BM_ParseAndLast_Straightforward(benchmark::State& state) {
  const std::string& text = Game300();
  for (auto _ : state) {
    PlainKifu kifu = PlainParseSgf(text);
    kifu.Last();
    benchmark::DoNotOptimize(kifu.CurPos.Schema.data());
  }
}

template <typename Record, typename MakeRecord, typename ToMove>
void PlayGames(benchmark::State& state, MakeRecord make_record, ToMove to_move) {
  int64_t moves = 0;
  for (auto _ : state) {
    for (const std::vector<Stone>& game : RandomGames()) {
      Record kifu = make_record();
      for (const Stone& move : game) benchmark::DoNotOptimize(kifu.Play(to_move(move)));
      moves += static_cast<int64_t>(game.size());
    }
  }
  state.SetItemsProcessed(moves);
}

void BM_KifuPlay(benchmark::State& state) {
  PlayGames<Kifu>(
      state,
      [] {
        Kifu kifu = sgf::ParseSgf("(;SZ[19])");
        kifu.Last();
        return kifu;
      },
      [](const Stone& move) { return move; });
}

void BM_KifuPlay_Straightforward(benchmark::State& state) {
  PlayGames<PlainKifu>(
      state,
      [] {
        PlainKifu kifu = PlainParseSgf("(;SZ[19])");
        kifu.Last();
        return kifu;
      },
      [](const Stone& move) {
        return PlainStone{move.X, move.Y, move.C};
      });
}

BENCHMARK(BM_ParseAndLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndLast_Straightforward)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KifuPlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KifuPlay_Straightforward)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per iteration of every run (the machine is shared, so wall time includes
// other programs) so that each pair's ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const char* name : {"BM_ParseAndLast", "BM_KifuPlay"}) {
      auto ours = seconds_.find(name);
      auto plain = seconds_.find(std::string(name) + "_Straightforward");
      if (ours == seconds_.end() || plain == seconds_.end()) continue;
      std::printf("%s: %.1fx faster than the straightforward form\n", name,
                  plain->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace orvex::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "300-move game: %zu bytes of SGF; random games: %zu moves in %zu games\n",
      orvex::bench::Game300().size(),
      [] {
        size_t moves = 0;
        for (const auto& game : orvex::bench::RandomGames()) moves += game.size();
        return moves;
      }(),
      orvex::bench::RandomGames().size());
  orvex::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
