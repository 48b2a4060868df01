#pragma once

#include <map>
#include <mutex>
#include <variant>

#include "core/prefs/preferences.h"

namespace motors {

// Preferences held in memory, for tests. Writes can be made to fail to
// stand in for a full disk.
class MemoryPreferences : public Preferences {
 public:
  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<PaddedText> getPaddedString(const std::string& key) const override;
  std::optional<int64_t> getInt(const std::string& key) const override;
  bool setString(const std::string& key, std::string_view value) override;
  bool setInt(const std::string& key, int64_t value) override;
  bool remove(const std::string& key) override;
  std::vector<std::string> keys() const override;

  void setFailWrites(bool fail);
  int writeCount() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::variant<std::string, int64_t>> values_;
  bool failWrites_ = false;
  int writes_ = 0;
};

}  // namespace motors
