#pragma once

#include <string>

#include "status/snapshot.h"

namespace orvex::status {

/// The body of GET /metrics in the Prometheus text format (version 0.0.4): the counters since
/// start, the state of the link and the engine, and the histogram of engine thinking time.
std::string MetricsText(const Snapshot& snapshot);

}  // namespace orvex::status
