/*
 * Turns a changed configuration into a fresh login. Both overloads end in AutoLogin, so the
 * session has to be in its new state before that call. The overload that reads the file takes its
 * snapshot before Reload, because the old settings could not be compared afterwards, and then
 * hands over to the other one.
 */
#include "user/refresh.h"

#include <vector>

#include "config/config_changes.h"
#include "utils/log.h"

namespace orvex::user {

namespace {

void LogChanges(const config::Config& before, const config::Config& after) {
  const std::vector<std::string> changes = config::ChangedSettings(before, after);
  if (changes.empty()) utils::Log("configuration read again: nothing changed");
  for (const std::string& change : changes) utils::Log("configuration changed: " + change);
}

}  // namespace

void ReloadAndLogIn(const std::string& login_url, config::ConfigStore& config, Session& session,
                    const std::function<void()>& continuation, const RetryPolicy& retry) {
  const config::Config before = config.Snapshot();
  if (auto reloaded = config.Reload(); !reloaded) {
    utils::Logf("cannot read the configuration again, the settings in memory stay: {}\n",
                reloaded.error().text);
    // This path calls neither BeginLogin nor Clear, so a token held so far is not dropped before
    // AutoLogin starts.
    AutoLogin(login_url, config, session, continuation, retry);
    return;
  }
  ReloadAndLogIn(before, login_url, config, session, continuation, retry);
}

void ReloadAndLogIn(const config::Config& before, const std::string& login_url,
                    config::ConfigStore& config, Session& session,
                    const std::function<void()>& continuation, const RetryPolicy& retry) {
  const config::Config after = config.Snapshot();
  LogChanges(before, after);
  // The new configuration carries no token until its own login succeeds; without automatic login
  // none follows, and the account stays logged out.
  if (after.User.Auto) {
    // Has to come before AutoLogin, so that whoever asks LoginUnderWay in between waits instead of
    // taking the empty token as final.
    session.BeginLogin();
  } else {
    session.Clear();
  }
  AutoLogin(login_url, config, session, continuation, retry);
}

}  // namespace orvex::user
