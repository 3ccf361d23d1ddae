/*
 * Reports a broken promise and ends the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

namespace orvex::fuzz {

void Require(bool holds, std::string_view promise) {
  if (holds) return;
  // A string_view need not end in a null, so its length bounds the print.
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace orvex::fuzz
