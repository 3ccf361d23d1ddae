#pragma once

#include <optional>
#include <string_view>

namespace orvex::controller {

/// The configuration page built into the program at build time from web/: "index.html" and
/// "static/<file>". Served when the working directory holds no ./index.html of its own.
std::optional<std::string_view> EmbeddedPageFile(std::string_view name);

}  // namespace orvex::controller
