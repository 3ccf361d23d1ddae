#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "config/config.h"
#include "utils/result.h"

namespace orvex::config {

/// The configuration the program runs with, shared by the play client and the web centre.
///
/// Readers take a copy and work on it, so a reload or a save never changes settings under a
/// task that is using them. The lock is held only to copy a record in or out (and, in Update,
/// across the write of the file), never across a network or engine exchange.
class ConfigStore {
 public:
  /// Reload reads `path` (./config.json when empty); Update always writes ./config.json,
  /// wherever the configuration was read from.
  explicit ConfigStore(std::string path = {});
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  /// Reads the file; on success its record becomes current, on any error nothing changes.
  utils::Status Reload();

  /// A copy of the current configuration: the defaults before the first successful load.
  Config Snapshot() const;

  /// Applies `edit` to a copy of the current configuration, writes the result and makes it
  /// current, all under one lock, so that two edits at once never lose one another. An edit or a
  /// write that fails changes nothing.
  utils::Status Update(const std::function<utils::Status(Config&)>& edit);

 private:
  const std::string path_;
  mutable std::mutex mutex_;
  Config current_;
};

}  // namespace orvex::config
