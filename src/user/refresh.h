#pragma once

#include <functional>
#include <string>

#include "config/config_store.h"
#include "user/login.h"
#include "user/session.h"

namespace orvex::user {

/// Reads config.json again and logs what changed ("configuration changed: ..." per setting, or
/// "configuration read again: nothing changed"), or why the settings in memory stay. A
/// configuration that no longer reads keeps the one in memory, and with it the login; a fresh one
/// asks for a fresh login: the session is cleared, and with automatic login on a login begins.
/// Then logs the account in as AutoLogin does (not at all, and without `continuation`, when
/// automatic login is off), with `retry`, and runs `continuation`. It may wait for long: callers
/// run it off the play client's ordered worker.
void ReloadAndLogIn(const std::string& login_url, config::ConfigStore& config, Session& session,
                    const std::function<void()>& continuation, const RetryPolicy& retry = {});

/// The same for a configuration already made current (a save of the web centre, which writes
/// config.json itself): logs what changed since `before` and logs in afresh, without reading the
/// file.
void ReloadAndLogIn(const config::Config& before, const std::string& login_url,
                    config::ConfigStore& config, Session& session,
                    const std::function<void()>& continuation, const RetryPolicy& retry = {});

}  // namespace orvex::user
