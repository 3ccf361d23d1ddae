#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

#include "utils/json_text.h"

namespace orvex::platform {

using utils::Json;

/// `value` read as an integer the way InfoMap::GetInt reads its values.
int64_t IntOf(const Json& value);

/// A map from text key to dynamic value that guards itself with a reader-writer lock. Values are
/// as decoded from JSON (every JSON number a double) or integers stored by the program. A missing
/// key reads as null.
class InfoMap {
 public:
  InfoMap() = default;
  InfoMap(const InfoMap&) = delete;
  InfoMap& operator=(const InfoMap&) = delete;

  void Set(const std::string& key, Json value);
  /// Copies every member of the object `values` in under one lock; other entries stay.
  void BatchSet(const Json& values);
  void Clear();

  /// null or missing: ""; text: itself; double: shortest plain decimal, never an exponent;
  /// boolean: "true"/"false"; integer: decimal.
  std::string GetString(const std::string& key) const;
  /// null or missing: 0; text: a decimal integer (else 0, clamped to the 64-bit range); double:
  /// truncated toward zero; boolean: 1 or 0; integer: itself.
  int64_t GetInt(const std::string& key) const;
  /// null or missing: 0; text: a floating-point number (else 0); double or integer: itself;
  /// boolean: 0.
  double GetFloat64(const std::string& key) const;
  /// The stored value (null when missing).
  Json Get(const std::string& key) const;
  /// A copy of every entry, as one object.
  Json Snapshot() const;

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, Json> entries_;
};

}  // namespace orvex::platform
