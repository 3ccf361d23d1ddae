/*
 * Guards one current Config with a mutex; it is replaced whole and copied out whole.
 */
#include "config/config_store.h"

#include <utility>

namespace orvex::config {

ConfigStore::ConfigStore(std::string path) : path_(std::move(path)) {}

utils::Status ConfigStore::Reload() {
  // Reading and decoding finish before the lock is taken, so other callers wait only for the
  // assignment.
  utils::Result<Config> read = ReadConfig(path_);
  if (!read.ok()) return read.error();
  std::lock_guard lock(mutex_);
  current_ = std::move(read).value();
  return {};
}

Config ConfigStore::Snapshot() const {
  std::lock_guard lock(mutex_);
  return current_;
}

utils::Status ConfigStore::Update(const std::function<utils::Status(Config&)>& edit) {
  std::lock_guard lock(mutex_);
  Config updated = current_;
  // `edit` runs with the mutex held and must not call this store, since std::mutex cannot be
  // locked twice by one thread.
  if (utils::Status edited = edit(updated); !edited.ok()) return edited;
  if (utils::Status saved = Save(updated); !saved.ok()) return saved;
  current_ = std::move(updated);
  return {};
}

}  // namespace orvex::config
