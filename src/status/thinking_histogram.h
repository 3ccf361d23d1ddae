#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace orvex::status {

/// How long the engine thought for its moves, counted in buckets of seconds.
class ThinkingHistogram {
 public:
  /// Upper bounds of the buckets in seconds; a last bucket without bound follows.
  static constexpr std::array<double, 10> kBounds = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

  void Record(std::chrono::duration<double> thought);

  /// Moves that took at most kBounds[i] seconds (cumulative, as Prometheus counts them).
  int64_t AtMost(size_t i) const;
  int64_t Count() const { return count_; }
  double SumSeconds() const { return sum_seconds_; }

 private:
  // Moves per bucket, not cumulative; the last element counts moves above every bound.
  std::array<int64_t, kBounds.size() + 1> buckets_{};
  int64_t count_ = 0;
  double sum_seconds_ = 0;
};

}  // namespace orvex::status
