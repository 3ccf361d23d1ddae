#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvex::testing {

/// A fresh empty directory under the system's temporary directory, removed with its content when
/// the object goes away.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

  /// The names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

/// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

/// Creates or replaces a file with `text`.
void WriteFile(const std::filesystem::path& path, const std::string& text);

/// The permission bits of a file.
unsigned PermissionBits(const std::filesystem::path& path);

}  // namespace orvex::testing
