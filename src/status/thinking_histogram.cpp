/*
 * Sorts each thinking time into a single bucket and adds buckets up only when read.
 */
#include "status/thinking_histogram.h"

#include <algorithm>

namespace orvex::status {

void ThinkingHistogram::Record(std::chrono::duration<double> thought) {
  const double seconds = thought.count();
  // Bounds are inclusive: 0.25 gives index 1, while 130 gives 10, the unbounded bucket.
  const auto bucket = std::ranges::lower_bound(kBounds, seconds) - kBounds.begin();
  ++buckets_[static_cast<size_t>(bucket)];
  ++count_;
  sum_seconds_ += seconds;
}

int64_t ThinkingHistogram::AtMost(size_t i) const {
  int64_t total = 0;
  for (size_t bucket = 0; bucket <= i && bucket < buckets_.size(); ++bucket) {
    total += buckets_[bucket];
  }
  return total;
}

}  // namespace orvex::status
