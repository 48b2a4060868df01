#pragma once

#include <string>

#include "core/prefs/preferences.h"

namespace motors {

// Preferences kept as one file per key in a folder. Every write goes to a
// fresh temporary file that is flushed to disk and then renamed over the old
// one, so after a crash a key holds either its old or its new value. Several
// processes (the app and motorsctl) may use the same folder.
class FilePreferences : public Preferences {
 public:
  explicit FilePreferences(std::string dir);

  // False when the folder could not be created or is not writable.
  bool open(std::string* error = nullptr);
  const std::string& dir() const { return dir_; }
  // Removes the temporary files of writers that died mid-save (of the keys
  // and of the blobs). Only with the
  // store's lock held: a writer without it may be this machine's or another's.
  void sweepStaleTemps();

  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<PaddedText> getPaddedString(const std::string& key) const override;
  std::optional<int64_t> getInt(const std::string& key) const override;
  bool setString(const std::string& key, std::string_view value) override;
  bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts) override;
  bool setInt(const std::string& key, int64_t value) override;
  bool remove(const std::string& key) override;
  std::vector<std::string> keys() const override;
  // Blobs are files in the folder "photos" inside the store's folder.
  bool keepsBlobs() const override { return true; }
  bool setBlob(const std::string& name, std::string_view data) override;
  std::optional<std::string> getBlob(const std::string& name) const override;
  bool removeBlob(const std::string& name) override;
  std::vector<std::string> blobNames() const override;
  std::string blobFolder() const;

  // The file that holds a key (for messages and the README's advice).
  std::string pathForKey(const std::string& key) const;

 private:
  bool writeAtomic(const std::string& key, char type, const std::vector<std::string_view>& parts);
  std::optional<std::string> readRaw(const std::string& key, char type) const;
  // The whole file; absent when it cannot be read.
  std::optional<PaddedText> readFile(const std::string& key) const;

  std::string dir_;
};

// The per-user folder: MOTORS_PREFS when set, otherwise TOLVEN/motors under
// the user's own application-data folder (%LOCALAPPDATA% on Windows). Empty
// on Windows when that folder cannot be found: there is no shared fallback.
std::string defaultPrefsDir();

}  // namespace motors
