/*
 * Holds the process-wide configuration and its mutex as function-local statics, created on first
 * use; until a configuration is stored, CopyAppConfig returns the defaults.
 */
#include "utils/config/config.h"

namespace orvex::config {

std::mutex& ConfigMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Config>& AppConfig() {
  static std::shared_ptr<Config> current;
  return current;
}

Config CopyAppConfig() {
  std::lock_guard lock(ConfigMutex());
  return AppConfig() ? *AppConfig() : Config{};
}

}  // namespace orvex::config
