#pragma once

#include <string>
#include <vector>

#include "utils/config/config.h"

namespace orvex::service {

/// The settings that differ between two configurations, for the log line of a reload: one entry
/// per setting, in file order, named by its keys in config.json joined with dots, with its old
/// and new value as the file writes them ("game.mode: 1 -> 2"). The password's entry says only
/// that it changed ("user.password: changed"). Empty when nothing changed.
std::vector<std::string> ChangedSettings(const config::Config& before, const config::Config& after);

}  // namespace orvex::service
