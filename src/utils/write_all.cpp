/*
 * Repeats write() until the whole text is out, dropping the bytes each call accepted.
 */
#include "utils/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace orvex::utils {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A return of zero also counts as failure, which keeps the loop from spinning.
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace orvex::utils
