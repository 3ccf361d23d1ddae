#pragma once

#include <chrono>
#include <string>

namespace orvex::rtgame {

/// A duration as the log shows thinking times. From one second up: whole hours with "h" and whole
/// minutes with "m" when there are any, then seconds with up to nine fraction digits and "s"
/// ("1m0s", "2.5s", "1h0m0s"). Below one second: "ns", "µs" or "ms" with a fraction ("1.5ms");
/// zero is "0s". Trailing zeros of a fraction are dropped.
std::string FormatDuration(std::chrono::nanoseconds duration);

}  // namespace orvex::rtgame
