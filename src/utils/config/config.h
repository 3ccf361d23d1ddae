#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "utils/result.h"

namespace orvex::config {

/// The account. The first three fields live in ./config.json; `token` and `userId` only in
/// memory, filled by the account login and empty again whenever the configuration is reloaded.
struct User {
  std::string Account;
  std::string Password;
  int64_t Auto = 0;
  std::string token;
  int64_t userId = 0;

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

/// Reads `path` (./config.json when empty) and, on success, makes it the current configuration.
/// On any error the current configuration stays as it was.
utils::Status LoadConfig(const std::string& path);

/// Writes `config` to ./config.json, whatever path it was read from. The caller that saves the
/// current configuration holds the configuration lock.
utils::Status Save(const Config& config);

/// The configuration lock: guards the current configuration and the User in it. Hold it only to
/// copy settings out or to write them in; never across network or engine exchanges.
std::mutex& ConfigMutex();

/// The current configuration; empty before the first successful LoadConfig. Read or change it
/// (or the record it points to) only while holding ConfigMutex().
std::shared_ptr<Config>& AppConfig();

/// A copy of the current configuration taken under the lock (the defaults when none is loaded).
Config CopyAppConfig();

}  // namespace orvex::config
