#pragma once

#include <string>

namespace orvex::testing {

/// How many threads this process runs now. A helper thread that a sanitizer runtime starts beside
/// the process's first thread of its own (ThreadSanitizer does) is running from the first call on,
/// so differences of counts show only the threads the code under test left behind.
int ThreadCount();

/// How many threads of this process carry `name`, as `top -H` shows them.
int ThreadsNamed(const std::string& name);

}  // namespace orvex::testing
