#include "utils/thread_name.h"

#include <pthread.h>

#include <string>

namespace orvex::utils {

void NameThisThread(std::string_view name) {
  const std::string cut(name.substr(0, kThreadNameLength));
  // Only a name that is too long fails, and the cut rules that out.
  static_cast<void>(::pthread_setname_np(::pthread_self(), cut.c_str()));
}

}  // namespace orvex::utils
