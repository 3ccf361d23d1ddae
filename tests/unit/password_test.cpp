// Where the account's password is read from: config.json, a file it names, or the service
// manager's credential; and the login that sends it.

#include "user/password.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "config/config_json.h"
#include "config/config_store.h"
#include "loopback_server.h"
#include "support/temp_dir.h"
#include "user/login.h"
#include "utils/log.h"
#include "utils/md5.h"

namespace orvex::user {
namespace {

using orvex::testing::TempDir;
using orvex::testing::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

// What a case puts where; an absent file is not created.
struct PasswordCase {
  const char* name;
  const char* in_config;
  std::optional<std::string> file;        // the file config.json names
  std::optional<std::string> credential;  // the credential in the credentials directory
  // Set without file, so that PasswordFile holds a path where nothing was written.
  bool named_file_missing = false;        // config.json names a file that is not there
  std::string expected;                   // the password, or a part of the error
  bool fails = false;
};

// The named file comes first, then the credential, then config.json. One final line ending is
// dropped, with its carriage return if it has one, and the rest is kept: two line feeds leave one.
// A named file that cannot be read is an error and does not fall back to config.json.
const PasswordCase kPasswordCases[] = {
    {"config.json alone", "in-config", std::nullopt, std::nullopt, false, "in-config"},
    {"file", "", "from-file", std::nullopt, false, "from-file"},
    {"file's last line feed dropped", "", "from-file\n", std::nullopt, false, "from-file"},
    {"file written on another system", "", "from-file\r\n", std::nullopt, false, "from-file"},
    {"only one line feed dropped", "", "two\n\n", std::nullopt, false, "two\n"},
    {"spaces kept", "", " spaced pw ", std::nullopt, false, " spaced pw "},
    {"file before config.json", "in-config", "from-file", std::nullopt, false, "from-file"},
    {"credential", "", std::nullopt, "from-credential\n", false, "from-credential"},
    {"credential before config.json", "in-config", std::nullopt, "cred", false, "cred"},
    {"file before credential", "", "from-file", "cred", false, "from-file"},
    {"empty file", "in-config", "", std::nullopt, false, ""},
    {"missing named file", "in-config", std::nullopt, std::nullopt, true,
     "cannot read the password: open ", true},
};

TEST(AccountPasswordTest, ComesFromTheFileThenTheCredentialThenConfigJson) {
  for (const PasswordCase& c : kPasswordCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path credentials = dir.path() / "credentials";
    // The directory is there in each case, so a case without a credential tests a directory that
    // lacks the file.
    std::filesystem::create_directory(credentials);
    config::Config config;
    config.User.Password = c.in_config;
    if (c.file || c.named_file_missing) config.PasswordFile = (dir.path() / "password").string();
    if (c.file) WriteFile(config.PasswordFile, *c.file);
    if (c.credential) WriteFile(credentials / kPasswordCredential, *c.credential);

    utils::Result<std::string> password = AccountPassword(config, credentials.string());
    // Stops on a wrong outcome, because the lines below read either the error or the password, and
    // each belongs to one outcome only.
    ASSERT_EQ(password.ok(), !c.fails);
    if (c.fails) {
      // The error goes on with a path in the temporary directory, which differs between runs, so
      // only the fixed part is compared.
      EXPECT_THAT(password.error().text, HasSubstr(c.expected));
    } else {
      EXPECT_EQ(*password, c.expected);
    }
    // Naming a file is enough here, whether or not it can be read: the case with the missing file
    // also expects true.
    EXPECT_EQ(PasswordKeptElsewhere(config, credentials.string()),
              c.file || c.credential || c.named_file_missing);
  }
}

TEST(AccountPasswordTest, NoCredentialsDirectoryMeansConfigJson) {
  config::Config config;
  config.User.Password = "in-config";
  EXPECT_EQ(*AccountPassword(config, ""), "in-config");
  EXPECT_FALSE(PasswordKeptElsewhere(config, ""));
}

// A login whose config.json holds no password, with the service answering on loopback.
class PasswordElsewhereLoginTest : public ::testing::Test {
 protected:
  PasswordElsewhereLoginTest()
      : service_([](const httplib::Request&, httplib::Response& response) {
          response.set_header("usertoken", "tok");
          response.set_content(R"({"Status":1200,"Result":9})", "application/json");
        }) {
    // Collects log entries so that tests can look for the secret in them. The lambda holds this,
    // so it must be removed before the fixture goes.
    utils::LogChannel().Redirect([this](std::string_view entry) { log_ += entry; });
  }
  ~PasswordElsewhereLoginTest() override {
    // The redirect points into this fixture and the environment variable belongs to the whole
    // process, so either would reach into later tests if it stayed.
    utils::LogChannel().Redirect({});
    ::unsetenv("CREDENTIALS_DIRECTORY");
  }

  // The settings take the real route, encoded to the file and read back by Reload, so a field lost
  // on the way would show up in the login.
  void UseConfig(const config::Config& config) {
    WriteFile(config_path_, config::EncodeConfig(config));
    ASSERT_TRUE(config_.Reload().ok());
  }

  // Logs in and returns the password digest the service received.
  std::string SentBody() {
    utils::Status status = Login(service_.Url("/authorize/byaccount"), config_, session_);
    // A fatal assertion returns without a value, so it cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(status.ok()) << status.error().text;
    auto requests = service_.Requests();
    return requests.empty() ? "" : requests.back().body;
  }

  // Members are initialised in the order declared: config_path_ needs this directory, and config_
  // needs config_path_.
  TempDir dir_;
  const std::string config_path_ = (dir_.path() / "config.json").string();
  config::ConfigStore config_{config_path_};
  Session session_;
  orvex::testing::LoopbackServer service_;
  std::string log_;
};

TEST_F(PasswordElsewhereLoginTest, SendsTheDigestOfThePasswordFile) {
  const std::string secret = "file-secret-52";
  // The line feed must be dropped before hashing, since the expected body holds the digest of the
  // secret without it.
  WriteFile(dir_.path() / "password", secret + "\n");
  config::Config config;
  config.User = {"alice", "", 1};
  config.PasswordFile = (dir_.path() / "password").string();
  UseConfig(config);
  EXPECT_EQ(SentBody(), R"({"account":"alice","password":")" + utils::GenMD5(secret) + R"("})");
  EXPECT_THAT(log_, Not(HasSubstr(secret)));
}

TEST_F(PasswordElsewhereLoginTest, SendsTheDigestOfTheServiceManagersCredential) {
  const std::string secret = "credential-secret-17";
  std::filesystem::create_directory(dir_.path() / "credentials");
  WriteFile(dir_.path() / "credentials" / kPasswordCredential, secret);
  ::setenv("CREDENTIALS_DIRECTORY", (dir_.path() / "credentials").c_str(), 1);
  config::Config config;
  config.User = {"alice", "", 1};
  // No password file is named, so the credential can be found only through CREDENTIALS_DIRECTORY.
  UseConfig(config);
  EXPECT_EQ(SentBody(), R"({"account":"alice","password":")" + utils::GenMD5(secret) + R"("})");
  EXPECT_THAT(log_, Not(HasSubstr(secret)));
}

TEST_F(PasswordElsewhereLoginTest, AMissingPasswordFileSendsNothing) {
  config::Config config;
  // The password given here must not be used: a named file that is missing stops the login.
  config.User = {"alice", "in-config", 1};
  config.PasswordFile = (dir_.path() / "absent").string();
  UseConfig(config);
  utils::Status status = Login(service_.Url("/authorize/byaccount"), config_, session_);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "Error: cannot read the password: open " + config.PasswordFile +
                                     ": No such file or directory\n");
  // The password is read before anything is sent, so the service sees no request at all.
  EXPECT_TRUE(service_.Requests().empty());
}

}  // namespace
}  // namespace orvex::user
