#pragma once

#include <string_view>

namespace orvex::utils {

/// Writes all of `text` to the blocking descriptor `fd`, going on after partial writes and
/// interruptions. False when a write fails (errno tells why).
bool WriteAll(int fd, std::string_view text);

}  // namespace orvex::utils
