#pragma once

#include <string>

#include "config/config.h"
#include "utils/result.h"

namespace orvex::user {

// Where the account's password is kept. A service keeps it out of config.json, in a file of its
// own ("password_file") or in a credential the service manager hands over (systemd's
// LoadCredential=orvex-password:<file>, found under $CREDENTIALS_DIRECTORY). The password is read
// afresh for every login and kept in no record, so nothing that shows or saves the configuration
// can reveal it.

/// The name of the service manager's credential that holds the password.
inline constexpr char kPasswordCredential[] = "orvex-password";

/// The account's password: the content of config.json's "password_file" when it names one, else
/// of the credential kPasswordCredential when `credentials_dir` holds it, else config.json's own
/// "password". A line feed that ends a file is not part of the password. Fails when the file or
/// the credential is there but cannot be read, or when a named file is missing.
utils::Result<std::string> AccountPassword(const config::Config& config,
                                           const std::string& credentials_dir);

/// Whether the password comes from elsewhere than config.json (see AccountPassword).
bool PasswordKeptElsewhere(const config::Config& config, const std::string& credentials_dir);

/// The directory of the credentials the service manager passed ($CREDENTIALS_DIRECTORY); empty
/// when it passed none.
std::string CredentialsDirectory();

}  // namespace orvex::user
