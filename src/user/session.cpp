/*
 * Keeps the login result behind one mutex, which each getter and each change takes. Establish and
 * LogOut write all the fields in one locked step, but two getters called in turn may still fall on
 * either side of a change. Clear and BeginLogin differ only in the flag they hand to LogOut.
 */
#include "user/session.h"

#include <utility>

namespace orvex::user {

Session::Session(Watcher watcher) : watcher_(std::move(watcher)) {
  std::lock_guard lock(mutex_);
  Changed(false);
}

std::string Session::Token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

int64_t Session::UserId() const {
  std::lock_guard lock(mutex_);
  return user_id_;
}

bool Session::LoggedIn() const {
  std::lock_guard lock(mutex_);
  return logged_in_;
}

bool Session::LoginUnderWay() const {
  std::lock_guard lock(mutex_);
  return login_under_way_;
}

void Session::Establish(std::string token, int64_t user_id) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
  user_id_ = user_id;
  login_under_way_ = false;
  // Tested before logged_in_ is set, so a second Establish in a row replaces the token without
  // telling the watcher again.
  if (!logged_in_) Changed(true);
  logged_in_ = true;
}

void Session::Clear() { LogOut(false); }

void Session::BeginLogin() { LogOut(true); }

void Session::LogOut(bool login_under_way) {
  std::lock_guard lock(mutex_);
  token_.clear();
  user_id_ = 0;
  login_under_way_ = login_under_way;
  if (logged_in_) Changed(false);
  logged_in_ = false;
}

void Session::Changed(bool logged_in) {
  // The watcher must not call back into this session: mutex_ is held here and is not recursive.
  if (watcher_) watcher_(logged_in, std::chrono::system_clock::now());
}

}  // namespace orvex::user
