#include "config/config_changes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/config_json.h"
#include "utils/json_text.h"

namespace orvex::config {

namespace {

using utils::OrderedJson;

// Settings whose values never appear in the log.
constexpr std::array<std::string_view, 1> kSecretSettings = {"user.password"};

bool IsSecret(const std::string& name) {
  return std::find(kSecretSettings.begin(), kSecretSettings.end(), name) != kSecretSettings.end();
}

std::string Describe(const std::string& name, const OrderedJson& before, const OrderedJson& after) {
  if (IsSecret(name)) return name + ": changed";
  return name + ": " + utils::JsonText(before) + " -> " + utils::JsonText(after);
}

bool SameKeys(const OrderedJson& before, const OrderedJson& after) {
  if (before.size() != after.size()) return false;
  return std::ranges::all_of(before.items(),
                             [&after](const auto& item) { return after.contains(item.key()); });
}

// Records hold the same keys in the same order: ConfigRecord writes every setting. A map whose
// keys changed (the engines by board size) is one setting, shown whole.
void CompareRecords(const OrderedJson& before, const OrderedJson& after, const std::string& prefix,
                    std::vector<std::string>& changes) {
  for (const auto& [key, old_value] : before.items()) {
    const OrderedJson& new_value = after.at(key);
    const std::string name = prefix + key;
    if (old_value.is_object() && new_value.is_object() && SameKeys(old_value, new_value)) {
      CompareRecords(old_value, new_value, name + ".", changes);
    } else if (old_value != new_value) {
      changes.push_back(Describe(name, old_value, new_value));
    }
  }
}

}  // namespace

std::vector<std::string> ChangedSettings(const Config& before, const Config& after) {
  std::vector<std::string> changes;
  CompareRecords(config::ConfigRecord(before), config::ConfigRecord(after), "", changes);
  return changes;
}

}  // namespace orvex::config
