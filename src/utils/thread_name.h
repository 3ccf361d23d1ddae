#pragma once

#include <string_view>

namespace orvex::utils {

/// The longest thread name the system keeps (16 bytes with the terminating zero).
inline constexpr size_t kThreadNameLength = 15;

/// Names the calling thread, so that `top -H`, `ps -L` and /proc/<pid>/task/*/comm say what it
/// does. A longer name is cut to kThreadNameLength bytes.
void NameThisThread(std::string_view name);

}  // namespace orvex::utils
