#pragma once

#include <string>

#include "status/snapshot.h"

namespace orvex::status {

/// The body of GET /metrics in the Prometheus text format (version 0.0.4): the counters since
/// start, the state of the link, the login and the engine, and the histogram of engine thinking
/// time. `now` is the time of the reading, from which the time logged out is measured.
std::string MetricsText(const Snapshot& snapshot, TimePoint now);

}  // namespace orvex::status
