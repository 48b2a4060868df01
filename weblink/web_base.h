#pragma once

#include <QString>

#include <optional>

#include "weblink/sync_export.h"

namespace motors {

class Preferences;

// The family web host the link talks to.
inline constexpr const char* kDefaultWebBase = "https://tolven.in";
// Changeable without a rebuild: the environment wins over the preference.
inline constexpr const char* kWebBaseEnv = "MOTORS_WEB_BASE";
inline constexpr const char* kSyncBaseKey = "motors_sync_base";

struct WebBase {
  QString address;  // scheme and host (and port, path), no trailing slash; empty when refused
  QString host;     // what the sign-in text names: the host, with its port when not the default
  QString error;    // why the address was refused (English, shown through t())

  bool ok() const { return error.isEmpty(); }
};

// HTTPS only, with the platform's certificate checks; plain HTTP only to this
// computer (127.0.0.1, ::1, localhost), where nothing crosses a network.
SYNC_EXPORT WebBase checkWebBase(const QString& text);
// The address in force: the environment's when set, else the preference's,
// else the default.
SYNC_EXPORT WebBase chooseWebBase(const QString& envValue, const std::optional<QString>& prefValue);
// The same, read from MOTORS_WEB_BASE and the "motors_sync_base" preference
// (prefs may be null: the environment, else the default).
SYNC_EXPORT WebBase configuredWebBase(const Preferences* prefs);

}  // namespace motors
