#pragma once

#include <string>

#include "status/snapshot.h"

namespace orvex::status {

/// The body of GET /status: the snapshot as one JSON object. Times are UTC texts
/// ("2026-12-15T20:31:00.250Z") or null; "now" is the time of the reading, so a page can show
/// durations without trusting its own clock. Points are {"colour","x","y","vertex"}, where the
/// vertex is the engine's name of the point ("D4", "pass").
std::string StatusJson(const Snapshot& snapshot, TimePoint now);

/// The body of GET /analyses: {"room": the game in progress or null, "analyses": every analysis
/// of that game so far, by move number, each as "analysis" of /status writes it}.
std::string AnalysesJson(const Snapshot& snapshot);

}  // namespace orvex::status
