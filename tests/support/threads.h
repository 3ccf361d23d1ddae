#pragma once

namespace orvex::testing {

/// How many threads this process runs now.
int ThreadCount();

}  // namespace orvex::testing
