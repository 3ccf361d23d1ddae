/*
 * Counts the threads of this process from the entries Linux keeps under /proc/self/task.
 */
#include "support/threads.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace orvex::testing {

int ThreadCount() {
  static std::once_flag sanitizer_helpers_started;
  std::call_once(sanitizer_helpers_started, [] { std::thread([] {}).join(); });
  int count = 0;
  // One entry per thread; names starting with a dot are "." and ".." and are not counted.
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(tasks);
  return count;
}

// Linux keeps at most 15 characters of a thread's name, so a longer `name` matches nothing.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

}  // namespace orvex::testing
