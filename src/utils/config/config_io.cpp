/*
 * Moves the configuration between disk and memory. LoadConfig reads and decodes before it takes
 * the lock and then only swaps the shared pointer, so a failed read or decode leaves the current
 * configuration as it was. Save writes the record it is given and does not touch the current one.
 */
#include <memory>
#include <utility>

#include "utils/config/config.h"
#include "utils/config/config_json.h"
#include "utils/config/file_text.h"

namespace orvex::config {

namespace {
constexpr char kConfigPath[] = "./config.json";
}  // namespace

utils::Status LoadConfig(const std::string& path) {
  utils::Result<std::string> text = ReadFileText(path.empty() ? kConfigPath : path);
  if (!text.ok()) return text.error();
  utils::Result<Config> decoded = DecodeConfig(*text);
  if (!decoded.ok()) return decoded.error();
  auto fresh = std::make_shared<Config>(std::move(decoded).value());
  std::lock_guard lock(ConfigMutex());
  AppConfig() = std::move(fresh);
  return {};
}

utils::Status Save(const Config& config) {
  return ReplaceFileText(kConfigPath, EncodeConfig(config));
}

}  // namespace orvex::config
