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

void Session::Establish(std::string token, int64_t user_id) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
  user_id_ = user_id;
}

void Session::Clear() { Establish("", 0); }

}  // namespace orvex::user
