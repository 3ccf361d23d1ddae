#include "support/threads.h"

#include <dirent.h>

#include <mutex>
#include <thread>

namespace orvex::testing {

int ThreadCount() {
  static std::once_flag sanitizer_helpers_started;
  std::call_once(sanitizer_helpers_started, [] { std::thread([] {}).join(); });
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(tasks);
  return count;
}

}  // namespace orvex::testing
