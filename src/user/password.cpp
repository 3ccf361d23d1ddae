/*
 * Decides where the account password comes from and reads it. The order is the file named in the
 * configuration, then the credential file in the given directory, then the password in the
 * configuration itself. AccountPassword and PasswordKeptElsewhere both ask PasswordPath, so they
 * agree on whether a file is used.
 */
#include "user/password.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "utils/file_text.h"

namespace orvex::user {

namespace {

std::optional<std::string> CredentialPath(const std::string& credentials_dir) {
  if (credentials_dir.empty()) return std::nullopt;
  std::filesystem::path path = std::filesystem::path(credentials_dir) / kPasswordCredential;
  // Does not follow links: a dangling link counts as present, and so does a path whose status
  // cannot be read. The failure then shows up when the file is read.
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() ==
      std::filesystem::file_type::not_found) {
    return std::nullopt;
  }
  return path.string();
}

// The file that holds the password, if any: the one config.json names comes first.
std::optional<std::string> PasswordPath(const config::Config& config,
                                        const std::string& credentials_dir) {
  if (!config.PasswordFile.empty()) return config.PasswordFile;
  return CredentialPath(credentials_dir);
}

utils::Result<std::string> ReadPassword(const std::string& path) {
  utils::Result<std::string> text = utils::ReadFileText(path);
  if (!text.ok()) return utils::Error{"cannot read the password: " + text.error().text};
  std::string password = std::move(text).value();
  // Removes one line end at most, "\n" before "\r", so "abc\r\n" gives "abc"; spaces and further
  // line ends stay part of the password.
  if (password.ends_with('\n')) password.pop_back();
  if (password.ends_with('\r')) password.pop_back();
  return password;
}

}  // namespace

utils::Result<std::string> AccountPassword(const config::Config& config,
                                           const std::string& credentials_dir) {
  if (std::optional<std::string> path = PasswordPath(config, credentials_dir)) {
    // A file that cannot be read is an error, with no fallback to the configured password.
    return ReadPassword(*path);
  }
  return config.User.Password;
}

bool PasswordKeptElsewhere(const config::Config& config, const std::string& credentials_dir) {
  return PasswordPath(config, credentials_dir).has_value();
}

std::string CredentialsDirectory() {
  const char* dir = std::getenv("CREDENTIALS_DIRECTORY");
  // Constructing a std::string from a null pointer is undefined, so an unset variable becomes an
  // empty text, which CredentialPath takes as no directory.
  return dir == nullptr ? std::string() : std::string(dir);
}

}  // namespace orvex::user
