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

void Session::Establish(std::string token, int64_t user_id) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
  user_id_ = user_id;
  if (!logged_in_) Changed(true);
  logged_in_ = true;
}

void Session::Clear() {
  std::lock_guard lock(mutex_);
  token_.clear();
  user_id_ = 0;
  if (logged_in_) Changed(false);
  logged_in_ = false;
}

void Session::Changed(bool logged_in) {
  if (watcher_) watcher_(logged_in, std::chrono::system_clock::now());
}

}  // namespace orvex::user
