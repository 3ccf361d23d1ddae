/*
 * Splits a "host:port" text at its last colon and yields an address only when both halves pass
 * their checks. "[::1]:8080" gives host "::1" and port 8080; "::1:8080" is refused, since its host
 * part holds bare colons.
 */
#include <charconv>

#include "config/config.h"

namespace orvex::config {

namespace {

constexpr int kHighestPort = 65535;

std::optional<int> ParsePort(std::string_view text) {
  int port = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, port);
  // A number must fill the whole text, so "80x" stops short of `end` and is refused, as is port 0.
  if (text.empty() || error != std::errc() || stop != end || port < 1 || port > kHighestPort) {
    return std::nullopt;
  }
  return port;
}

// The host part without the brackets an IPv6 address needs beside a port.
std::optional<std::string_view> ParseHost(std::string_view text) {
  if (text.starts_with('[')) {
    // "[]" has two characters, so the size check refuses an empty bracketed host.
    if (!text.ends_with(']') || text.size() < 3) return std::nullopt;
    return text.substr(1, text.size() - 2);
  }
  if (text.empty() || text.find_first_of("[]:") != std::string_view::npos) return std::nullopt;
  return text;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> host = ParseHost(text.substr(0, colon));
  std::optional<int> port = ParsePort(text.substr(colon + 1));
  if (!host || !port) return std::nullopt;
  return ListenAddress{std::string(*host), *port};
}

}  // namespace orvex::config
