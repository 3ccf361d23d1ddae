#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/result.h"

namespace orvex::controller {

/// Which pages a server offers.
enum class Pages {
  kCentre,    ///< all of them: the configuration, the engine test and the read-only pages
  kReadOnly,  ///< the live page, the status, the metrics and the saved games, which change nothing
};

/// The page the centre serves, chosen once at start. When the working directory holds
/// "./index.html", that file (read once, here) and the directory "./static" are served, so users
/// can customise the page; otherwise the page built into the program, so that the centre works
/// in an empty directory.
class Page {
 public:
  /// Reads "./index.html" when it exists; fails when it exists but cannot be read.
  static utils::Result<Page> Load();

  /// The page's HTML for `pages`. For the read-only pages its body is marked data-pages="watch",
  /// which makes its scripts show the live view alone; a page of the user's own without the mark
  /// of the built-in one is served unchanged.
  const std::string& Index(Pages pages) const {
    return pages == Pages::kCentre ? index_ : watch_index_;
  }

  /// True when the page comes from the working directory; its static files are then the
  /// directory "./static".
  bool FromDisk() const { return from_disk_; }

  /// A static file of the built-in page by its path below "/static/" (for example "app.js").
  static std::optional<std::string_view> BuiltInStatic(std::string_view path);

 private:
  Page(std::string index, bool from_disk);

  std::string index_;
  std::string watch_index_;
  bool from_disk_;
};

/// The content type the centre sends for a file of that name, chosen by its extension.
std::string ContentTypeFor(std::string_view file_name);

}  // namespace orvex::controller
