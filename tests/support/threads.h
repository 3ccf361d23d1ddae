#pragma once

namespace orvex::testing {

/// How many threads this process runs now. A helper thread that a sanitizer runtime starts beside
/// the process's first thread of its own (ThreadSanitizer does) is running from the first call on,
/// so differences of counts show only the threads the code under test left behind.
int ThreadCount();

}  // namespace orvex::testing
