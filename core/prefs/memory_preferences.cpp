/*
 * Keeps preference values in a map from key to either a text or an integer, with every method
 * holding the one mutex for its whole body. setFailWrites makes the writers refuse, and writeCount
 * reports how many setString and setInt calls went through; remove is not counted.
 */
#include "core/prefs/memory_preferences.h"

namespace motors {

std::optional<std::string> MemoryPreferences::getString(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  // A key holding an integer reads as absent here, the same as a missing key.
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

// Copied once, straight into the parser's room.
std::optional<PaddedText> MemoryPreferences::getPaddedString(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  // The view points into the map, so the PaddedText is built while the lock still keeps other
  // writers from replacing the value.
  return PaddedText(std::string_view(std::get<std::string>(it->second)));
}

std::optional<int64_t> MemoryPreferences::getInt(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<int64_t>(it->second)) return std::nullopt;
  return std::get<int64_t>(it->second);
}

bool MemoryPreferences::setString(const std::string& key, std::string_view value) {
  std::lock_guard lock(mu_);
  // Checked before the count, so a refused write leaves both values_ and writes_ as they were.
  if (failWrites_) return false;
  ++writes_;
  values_[key] = std::string(value);
  return true;
}

bool MemoryPreferences::setInt(const std::string& key, int64_t value) {
  std::lock_guard lock(mu_);
  if (failWrites_) return false;
  ++writes_;
  values_[key] = value;
  return true;
}

bool MemoryPreferences::remove(const std::string& key) {
  std::lock_guard lock(mu_);
  if (failWrites_) return false;
  values_.erase(key);
  return true;
}

std::vector<std::string> MemoryPreferences::keys() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

void MemoryPreferences::setFailWrites(bool fail) {
  std::lock_guard lock(mu_);
  failWrites_ = fail;
}

int MemoryPreferences::writeCount() const {
  std::lock_guard lock(mu_);
  return writes_;
}

}  // namespace motors
