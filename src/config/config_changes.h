#pragma once

#include <string>
#include <vector>

#include "config/config.h"

namespace orvex::config {

/// The settings that differ between two configurations, for the log line of a reload: one entry
/// per setting, in file order, named by its keys in config.json joined with dots, with its old
/// and new value as the file writes them ("game.mode: 1 -> 2"). The password's entry says only
/// that it changed ("user.password: changed"). Empty when nothing changed.
std::vector<std::string> ChangedSettings(const Config& before, const Config& after);

}  // namespace orvex::config
