#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/result.h"

namespace orvex::config {

/// The account as ./config.json holds it; what a login yields lives in user::Session.
struct User {
  std::string Account;
  std::string Password;
  int64_t Auto = 0;

  bool operator==(const User&) const = default;
};

/// The rules by which games are sought and invitations accepted.
struct GameConfig {
  int64_t Flag = 1;
  int64_t MatchKey = 2;
  double AcceptSection = 300;
  /// Absent when the file says null; written back as null then.
  std::optional<std::vector<std::string>> AcceptBlack = std::vector<std::string>{};
  int64_t MainTime = -1;
  int64_t AcceptHandicap = 0;
  int64_t ByoYomiTime = -1;

  bool operator==(const GameConfig&) const = default;
};

/// The root record of ./config.json. Default-constructed, it is the default configuration.
struct Config {
  config::User User;
  std::string GTPPath;
  config::GameConfig Game;
  std::string Welcome;

  bool operator==(const Config&) const = default;
};

/// Reads and decodes `path` (./config.json when empty).
utils::Result<Config> ReadConfig(const std::string& path);

/// Writes `config` to ./config.json, whatever path it was read from.
utils::Status Save(const Config& config);

}  // namespace orvex::config
