/*
 * Moves the configuration between disk and memory: reading takes any path, or ./config.json for an
 * empty one, while saving goes to ./config.json alone.
 */
#include <utility>

#include "config/config.h"
#include "config/config_json.h"
#include "utils/file_text.h"

namespace orvex::config {

namespace {
// Relative, so it is resolved against the process's working directory.
constexpr char kConfigPath[] = "./config.json";
}  // namespace

utils::Result<Config> ReadConfig(const std::string& path) {
  utils::Result<std::string> text = utils::ReadFileText(path.empty() ? kConfigPath : path);
  if (!text.ok()) return text.error();
  return DecodeConfig(*text);
}

utils::Status Save(const Config& config) {
  return utils::ReplaceFileText(kConfigPath, EncodeConfig(config));
}

}  // namespace orvex::config
