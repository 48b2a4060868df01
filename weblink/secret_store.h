#pragma once

// Keeps a credential (the website session) for the current user only.
//
// The value written to the preferences is never the secret itself but a
// marked text: "dpapi1:" + the Windows DPAPI blob in Base64, "keyring1:" + the
// id of an entry in the desktop's secret service, or "aesgcm1:" + an
// AES-256-GCM box sealed with a key kept in a file only the user can read.
// Anything without one of these marks is a plain value from an older build.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "weblink/sync_export.h"

class QObject;

namespace motors {

class SYNC_EXPORT SecretStore {
 public:
  // keyDir holds the key file of the file-key form (the preference folder);
  // empty: the key lives in memory for the life of the process.
  // useKeyring: try the desktop's secret service first (never on Windows).
  explicit SecretStore(std::string keyDir, bool useKeyring = true);
  ~SecretStore();
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // The text to keep in place of secret; absent when no protection worked,
  // in which case nothing may be stored. name ties the value to its purpose.
  std::optional<std::string> protect(std::string_view name, std::string_view secret);
  // The secret back from a protected text; absent when it is in none of the
  // marked forms or cannot be opened (wrong key, damaged, another user).
  std::optional<std::string> unprotect(std::string_view name, std::string_view stored);
  // Drops what a protected text refers to outside the preferences.
  void forget(std::string_view name, std::string_view stored);

  // The desktop's secret service answers over D-Bus and may be slow or absent.
  // A program with a window asks it off its UI thread: with this set, the
  // following say whether protect(), or unprotect()/forget() of stored, would
  // wait on it and so should run through the ...Later() forms.
  void setAskOffThread(bool on);
  bool protectMayWait() const;
  bool mayWait(std::string_view stored) const;
  using Result = std::function<void(std::optional<std::string>)>;
  // protect(), unprotect() and forget() on a worker thread; done runs on the
  // thread of context, and not at all once context is gone.
  void protectLater(QObject* context, std::string name, std::string secret, Result done);
  void unprotectLater(QObject* context, std::string name, std::string stored, Result done);
  void forgetLater(std::string name, std::string stored);

  // Whether a stored text is in one of the marked forms.
  static bool isProtected(std::string_view stored);
  // The form protect() would use now: "dpapi", "keyring" or "file".
  std::string method();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace motors
