/*
 * Chooses between the user's ./index.html and the built-in page, and prepares the full and the
 * watch variant once, so that serving a page only picks a string.
 */
#include "controller/page.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "controller/embedded_page.h"
#include "utils/file_text.h"

namespace orvex::controller {

namespace {

constexpr char kIndexFile[] = "./index.html";
constexpr std::string_view kCentreMark = R"(<body data-pages="centre">)";
constexpr std::string_view kWatchMark = R"(<body data-pages="watch">)";

bool FileMissing(const char* path) {
  // symlink_status does not follow links, so a dangling ./index.html link counts as present: Load
  // then tries to read it and reports the failure instead of falling back.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() ==
         std::filesystem::file_type::not_found;
}

std::string WatchIndex(std::string index) {
  // A page without the mark passes through unchanged.
  if (size_t mark = index.find(kCentreMark); mark != std::string::npos) {
    index.replace(mark, kCentreMark.size(), kWatchMark);
  }
  return index;
}

}  // namespace

// watch_index_ is made from index_, since `index` has been moved from; index_ must stay declared
// first.
Page::Page(std::string index, bool from_disk)
    : index_(std::move(index)), watch_index_(WatchIndex(index_)), from_disk_(from_disk) {}

utils::Result<Page> Page::Load() {
  if (FileMissing(kIndexFile)) return Page(std::string(*EmbeddedPageFile("index.html")), false);
  utils::Result<std::string> text = utils::ReadFileText(kIndexFile);
  if (!text.ok()) return text.error();
  return Page(std::move(text).value(), true);
}

std::optional<std::string_view> Page::BuiltInStatic(std::string_view path) {
  return EmbeddedPageFile("static/" + std::string(path));
}

std::string ContentTypeFor(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
  };
  for (const auto& [extension, type] : kTypes) {
    // The comparison is case-sensitive, so "a.PNG" gets the fallback type.
    if (file_name.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace orvex::controller
