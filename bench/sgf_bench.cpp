// Times the record's hot paths beside other forms of the same rules, in one run:
// (a) reading SGF, alone and followed by replaying the game to its end, with the program's
// hand-written reader and with the reader by regular expressions it replaced, on a 300-move
// 19x19 game and on the records of tests/fixtures/sgf; (b) reading and replaying the 300-move
// game with the straightforward form of the record; (c) recording whole random games move by
// move, here and in the straightforward form. The readers' timings are medians of repeated runs.
// Prints each pair's times and speed-up after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "go/sgf_reader.h"
#include "pattern_sgf_reader.h"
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
        if (kifu.CurPos().GetPosition(x, y) != sgf::Empty) continue;
        bool own_eye = true;
        for (const Stone& next : kifu.CurPos().Neighbar4(x, y)) {
          own_eye = own_eye && kifu.CurPos().GetPosition(next.X, next.Y) == colour;
        }
        if (!own_eye) candidates.push_back(Stone{x, y, sgf::ColourOfRecord(colour)});
      }
    }
    std::shuffle(candidates.begin(), candidates.end(), random);
    Stone chosen{-1, -1, sgf::ColourOfRecord(colour)};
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

// The records of tests/fixtures/sgf, in name order.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_SGF_FIXTURES)) {
      files.push_back(entry.path());
    }
    std::ranges::sort(files);
    std::vector<std::string> list;
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      list.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return list;
  }();
  return texts;
}

using Reader = Kifu (*)(std::string_view);

void BM_Parse(benchmark::State& state, Reader read) {
  const std::string& text = Game300();
  for (auto _ : state) {
    Kifu kifu = read(text);
    benchmark::DoNotOptimize(kifu.Root());
  }
}

void BM_ParseAndLast(benchmark::State& state, Reader read) {
  const std::string& text = Game300();
  for (auto _ : state) {
    Kifu kifu = read(text);
    benchmark::DoNotOptimize(kifu.Last());
  }
}

void BM_ParseCorpus(benchmark::State& state, Reader read) {
  for (auto _ : state) {
    for (const std::string& text : Corpus()) {
      Kifu kifu = read(text);
      benchmark::DoNotOptimize(kifu.Root());
    }
  }
}

void BM_ParseCorpusAndLast(benchmark::State& state, Reader read) {
  for (auto _ : state) {
    for (const std::string& text : Corpus()) {
      Kifu kifu = read(text);
      benchmark::DoNotOptimize(kifu.Last());
    }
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
        return PlainStone{move.X, move.Y, sgf::RecordValue(move.C)};
      });
}

// Each reader benchmark is repeated and reported by its mean, median and spread.
#define ORVEX_READER_BENCHMARK(function)                                 \
  BENCHMARK_CAPTURE(function, hand_written, sgf::ParseSgf)               \
      ->Unit(benchmark::kMicrosecond)                                    \
      ->Repetitions(10)                                                  \
      ->ReportAggregatesOnly(true);                                      \
  BENCHMARK_CAPTURE(function, patterns, sgf::oracle::ParseSgfByPatterns) \
      ->Unit(benchmark::kMicrosecond)                                    \
      ->Repetitions(10)                                                  \
      ->ReportAggregatesOnly(true)

ORVEX_READER_BENCHMARK(BM_Parse);
ORVEX_READER_BENCHMARK(BM_ParseAndLast);
ORVEX_READER_BENCHMARK(BM_ParseCorpus);
ORVEX_READER_BENCHMARK(BM_ParseCorpusAndLast);
BENCHMARK(BM_ParseAndLast_Straightforward)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KifuPlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KifuPlay_Straightforward)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per iteration of every run (the machine is shared, so wall time includes
// other programs) so that each pair's times and ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      seconds_[WithoutRepetitions(run.benchmark_name())] =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nmedian CPU time, hand-written reader beside the reader by patterns:\n");
    for (const char* name :
         {"BM_Parse", "BM_ParseAndLast", "BM_ParseCorpus", "BM_ParseCorpusAndLast"}) {
      PrintPair(std::string(name) + "/hand_written_median", std::string(name) + "/patterns_median",
                "the reader by patterns");
    }
    PrintPair("BM_ParseAndLast/hand_written_median", "BM_ParseAndLast_Straightforward",
              "the straightforward form");
    PrintPair("BM_KifuPlay", "BM_KifuPlay_Straightforward", "the straightforward form");
  }

 private:
  // "BM_Parse/patterns/repeats:10_median" as "BM_Parse/patterns_median".
  static std::string WithoutRepetitions(std::string name) {
    const size_t repeats = name.find("/repeats:");
    if (repeats == std::string::npos) return name;
    const size_t end = name.find_first_not_of("0123456789", repeats + 9);
    return name.erase(repeats, (end == std::string::npos ? name.size() : end) - repeats);
  }

  void PrintPair(const std::string& ours, const std::string& other, const char* other_name) const {
    auto ours_seconds = seconds_.find(ours);
    auto other_seconds = seconds_.find(other);
    if (ours_seconds == seconds_.end() || other_seconds == seconds_.end()) return;
    std::printf("%-40s %10.2f us, %s %10.2f us: %.1fx faster\n", ours.c_str(),
                ours_seconds->second * 1e6, other_name, other_seconds->second * 1e6,
                other_seconds->second / ours_seconds->second);
  }

  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace orvex::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "300-move game: %zu bytes of SGF; corpus: %zu records; random games: %zu moves in %zu "
      "games\n",
      orvex::bench::Game300().size(), orvex::bench::Corpus().size(),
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
