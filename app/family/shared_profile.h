#pragma once
// The profile the family's apps on this computer share: one small JSON file
// with the user's basic details. This app contributes and takes only the
// business name (the shop name).

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

#include "app/app_export.h"

namespace motors {

class MotorStore;

// Texts by key, in the order they were read; each key once.
struct APP_EXPORT VeskProfile {
  QList<QPair<QString, QString>> entries;

  bool isEmpty() const { return entries.isEmpty(); }
  bool contains(const QString& key) const;
  // "" when the key is missing.
  QString value(const QString& key) const;
  // Replaces the value in place, or appends the key.
  void set(const QString& key, const QString& value);
};

// The details the family shares, in the order they are written.
APP_EXPORT const QList<QString>& veskProfileKeys();

// Where the file lives: %APPDATA%\TOLVEN\profile.json on Windows,
// $XDG_CONFIG_HOME/TOLVEN/profile.json (else ~/.config/TOLVEN/profile.json)
// elsewhere. Empty when the environment names no such folder.
APP_EXPORT QString veskProfilePath();

// The file's content; empty when there is none or it cannot be read.
APP_EXPORT VeskProfile loadVeskProfile();

// Replaces the file with the profile's non-empty details, stamped with the
// time and this app's id; the file is written whole or not at all. Returns the
// number of other apps of the family, 0 when nothing could be written.
APP_EXPORT int shareVeskProfile(const VeskProfile& profile);

// Hands the file's profile to onNewer when another app wrote it after the last
// one taken (mark "vesk.profile_seen.motors").
APP_EXPORT void syncVeskProfile(const std::function<void(const VeskProfile&)>& onNewer);

// Syncs now and each time the application comes back to the foreground, for as
// long as context lives.
APP_EXPORT void watchVeskProfile(std::function<void(const VeskProfile&)> onNewer, QObject* context);

// Connects the shared profile with the store: this app's own details come from
// the shop name, and a foreign business name fills the shop name while it is
// empty. For as long as context lives (the store must live as long).
APP_EXPORT void hookUpVesk(MotorStore& store, QObject* context);

// This app's own details (empty until hookUpVesk replaces the source).
APP_EXPORT VeskProfile veskProfileOf();
APP_EXPORT void setVeskProfileOf(std::function<VeskProfile()> source);

}  // namespace motors
