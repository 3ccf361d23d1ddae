#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace orvex::testing {

/// Polls `holds` until it holds or a generous cap passes; for state another thread settles.
inline bool Eventually(const std::function<bool()>& holds) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orvex::testing
