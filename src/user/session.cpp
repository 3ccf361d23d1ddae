#include "user/session.h"

#include <utility>

namespace orvex::user {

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
  logged_in_ = true;
}

void Session::Clear() {
  std::lock_guard lock(mutex_);
  token_.clear();
  user_id_ = 0;
  logged_in_ = false;
}

}  // namespace orvex::user
