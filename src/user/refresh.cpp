#include "user/refresh.h"

#include <vector>

#include "utils/config/config_changes.h"
#include "utils/log.h"

namespace orvex::user {

namespace {

// True when the file was read.
bool ReloadConfig(config::ConfigStore& config) {
  const config::Config before = config.Snapshot();
  if (auto reloaded = config.Reload(); !reloaded) {
    utils::Logf("cannot read the configuration again, the settings in memory stay: {}\n",
                reloaded.error().text);
    return false;
  }
  const std::vector<std::string> changes = config::ChangedSettings(before, config.Snapshot());
  if (changes.empty()) utils::Log("configuration read again: nothing changed");
  for (const std::string& change : changes) utils::Log("configuration changed: " + change);
  return true;
}

}  // namespace

void ReloadAndLogIn(const std::string& login_url, config::ConfigStore& config, Session& session,
                    const std::function<void()>& continuation, const RetryPolicy& retry) {
  // Without automatic login nothing would log the account in again: the session stays.
  if (ReloadConfig(config) && config.Snapshot().User.Auto == 1) session.Clear();
  AutoLogin(login_url, config, session, continuation, retry);
}

}  // namespace orvex::user
