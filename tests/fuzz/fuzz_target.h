#pragma once

// What every fuzz target shares: its entry point and the check that turns a broken promise into
// a finding.

#include <string_view>

namespace orvex::fuzz {

/// Runs the reader under test on one input. Each target defines it; libFuzzer (fuzz_entry.cpp)
/// or the replay main (replay_main.cpp) calls it.
void FuzzOneInput(std::string_view input);

/// Aborts with `promise` on standard error when `holds` is false, so libFuzzer keeps the input as
/// a finding and a replay fails.
void Require(bool holds, std::string_view promise);

}  // namespace orvex::fuzz
