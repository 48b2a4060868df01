#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/padded_text.h"

namespace motors {

// The per-user key-value store behind the app: texts and integers per key.
// Writes report whether they were confirmed durable. Implementations are
// safe to call from several threads.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  // The same text with room for the JSON parser behind it; stores that read
  // files put it there directly, without a copy on the way.
  virtual std::optional<PaddedText> getPaddedString(const std::string& key) const;
  virtual std::optional<int64_t> getInt(const std::string& key) const = 0;
  virtual bool setString(const std::string& key, std::string_view value) = 0;
  // The concatenation of parts stored as one text; lets large values be
  // written without assembling them in one buffer first.
  virtual bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts);
  virtual bool setInt(const std::string& key, int64_t value) = 0;
  virtual bool remove(const std::string& key) = 0;
  virtual std::vector<std::string> keys() const = 0;

  // Large values kept in files of their own beside the keys (the store's
  // photos), each under a name of lowercase letters and digits. A store that
  // cannot keep them apart says so, and its users keep such values inside
  // their own texts instead.
  virtual bool keepsBlobs() const { return false; }
  // Written durably before this returns true, like a key's value.
  virtual bool setBlob(const std::string& name, std::string_view data);
  virtual std::optional<std::string> getBlob(const std::string& name) const;
  // True when the blob is gone afterwards.
  virtual bool removeBlob(const std::string& name);
  virtual std::vector<std::string> blobNames() const { return {}; }
};

// Whether a name is one a blob may have.
bool isBlobName(std::string_view name);

}  // namespace motors
