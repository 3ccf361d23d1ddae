// libFuzzer's entry point, shared by every target.

#include <cstddef>
#include <cstdint>

#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvex::fuzz::FuzzOneInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
