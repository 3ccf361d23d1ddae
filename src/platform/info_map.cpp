/*
 * Implements the lock-guarded map and the conversions its getters apply to the stored type.
 * Writers hold the mutex exclusively and readers share it; the text and number getters convert in
 * place under the lock, while Get and Snapshot copy values out. IntOf takes no lock, so it also
 * serves values held outside a map.
 */
#include "platform/info_map.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "utils/number_text.h"

namespace orvex::platform {

namespace {

// Casting an out-of-range double to an integer is undefined, so such values are clamped first. The
// upper literal rounds to 2^63, which itself does not fit, hence >=. For example -7.9 gives -7 and
// 1e300 gives the maximum.
int64_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// `value` read as text the way InfoMap::GetString reads its values.
std::string TextOf(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return utils::ShortestPlain(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  return value.dump();
}

// The value of `key` in `entries` (null when missing), read in place under the caller's lock:
// the getters run for every event, and copying a value (the record's text among them) only to
// read a number from it is wasted work.
const Json& ValueIn(const std::map<std::string, Json>& entries, const std::string& key) {
  // Static, so the returned reference stays valid for a missing key. A reference to a found entry
  // is good only while the caller holds its lock.
  static const Json kMissing;
  auto found = entries.find(key);
  return found == entries.end() ? kMissing : found->second;
}

}  // namespace

void InfoMap::Set(const std::string& key, Json value) {
  std::unique_lock lock(mutex_);
  entries_[key] = std::move(value);
}

void InfoMap::BatchSet(const Json& values) {
  // Anything but an object, null included, changes nothing.
  if (!values.is_object()) return;
  std::unique_lock lock(mutex_);
  for (const auto& [key, value] : values.items()) entries_[key] = value;
}

void InfoMap::Clear() {
  std::unique_lock lock(mutex_);
  entries_.clear();
}

Json InfoMap::Get(const std::string& key) const {
  std::shared_lock lock(mutex_);
  auto found = entries_.find(key);
  return found == entries_.end() ? Json() : found->second;
}

Json InfoMap::Snapshot() const {
  std::shared_lock lock(mutex_);
  Json all = Json::object();
  for (const auto& [key, value] : entries_) all[key] = value;
  return all;
}

std::string InfoMap::GetString(const std::string& key) const {
  std::shared_lock lock(mutex_);
  return TextOf(ValueIn(entries_, key));
}

int64_t InfoMap::GetInt(const std::string& key) const {
  std::shared_lock lock(mutex_);
  return IntOf(ValueIn(entries_, key));
}

double InfoMap::GetFloat64(const std::string& key) const {
  std::shared_lock lock(mutex_);
  const Json& value = ValueIn(entries_, key);
  if (value.is_string()) return utils::ParseFloatText(value.get_ref<const std::string&>());
  if (value.is_number()) return value.get<double>();
  return 0;
}

// Text and numbers differ: the double 7.5 is truncated to 7, but the text "7.5" is no decimal
// integer and gives 0.
int64_t IntOf(const Json& value) {
  if (value.is_string()) return utils::ParseIntText(value.get_ref<const std::string&>());
  if (value.is_number_float()) return TruncateToInt(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return TruncateToInt(value.get<double>());
  return 0;
}

}  // namespace orvex::platform
