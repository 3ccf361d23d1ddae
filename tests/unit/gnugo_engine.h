#pragma once

// A GNU Go process spoken to over GTP, for tests that check the record against a real engine.

#include <sys/types.h>

#include <string>

#include "utils/result.h"

namespace orvex::testing {

/// Runs /usr/games/gnugo --mode gtp with pipes (no shell) and exchanges one command at a time.
/// The process is told to quit and reaped when the object goes.
class GnuGoEngine {
 public:
  GnuGoEngine();
  ~GnuGoEngine();
  GnuGoEngine(const GnuGoEngine&) = delete;
  GnuGoEngine& operator=(const GnuGoEngine&) = delete;

  bool running() const { return pid_ > 0; }

  /// Sends one command and returns the answer's text after "= " (success) or an Error with the
  /// text after "? " (failure, or a broken pipe).
  utils::Result<std::string> Send(const std::string& command);

 private:
  pid_t pid_ = -1;
  int to_engine_ = -1;
  int from_engine_ = -1;
  std::string pending_;
};

}  // namespace orvex::testing
