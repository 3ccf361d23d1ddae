#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace orvex::user {

/// What the last successful account login yielded: the token the services want in the
/// "usertoken" header and the account's user id. Empty (token "", user id 0) until a login
/// succeeds and after Clear. Safe to use from any task.
class Session {
 public:
  std::string Token() const;
  int64_t UserId() const;
  /// A login has succeeded since the session was last cleared (its token may still be empty).
  bool LoggedIn() const;
  void Establish(std::string token, int64_t user_id);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::string token_;
  int64_t user_id_ = 0;
  bool logged_in_ = false;
};

}  // namespace orvex::user
