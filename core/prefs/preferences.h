#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace motors {

// The per-user key-value store behind the app: texts and integers per key.
// Writes report whether they were confirmed durable. Implementations are
// safe to call from several threads.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual std::optional<int64_t> getInt(const std::string& key) const = 0;
  virtual bool setString(const std::string& key, std::string_view value) = 0;
  // The concatenation of parts stored as one text; lets large values be
  // written without assembling them in one buffer first.
  virtual bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts);
  virtual bool setInt(const std::string& key, int64_t value) = 0;
  virtual bool remove(const std::string& key) = 0;
  virtual std::vector<std::string> keys() const = 0;
};

}  // namespace motors
