#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace orvex::user {

/// What the last successful account login yielded: the token the services want in the
/// "usertoken" header and the account's user id. Empty (token "", user id 0) until a login
/// succeeds and after Clear. Safe to use from any task.
class Session {
 public:
  /// Told of every change between logged in and logged out, and when it happened, in the order of
  /// the changes; first, at construction, that the session starts logged out.
  using Watcher = std::function<void(bool logged_in, std::chrono::system_clock::time_point since)>;

  explicit Session(Watcher watcher = {});

  std::string Token() const;
  int64_t UserId() const;
  /// A login has succeeded since the session was last cleared (its token may still be empty).
  bool LoggedIn() const;
  /// An automatic login has begun and not yet succeeded: what needs a session waits for it.
  bool LoginUnderWay() const;
  /// Ends any login under way with its token and user id.
  void Establish(std::string token, int64_t user_id);
  /// Logged out, with no login to come: token "" and user id 0 are what the services get.
  void Clear();
  /// Logged out until the automatic login that begins now succeeds.
  void BeginLogin();

 private:
  void LogOut(bool login_under_way);
  // Called with the lock held, so that the watcher sees the changes in their order.
  void Changed(bool logged_in);

  const Watcher watcher_;
  mutable std::mutex mutex_;
  std::string token_;
  int64_t user_id_ = 0;
  bool logged_in_ = false;
  bool login_under_way_ = false;
};

}  // namespace orvex::user
