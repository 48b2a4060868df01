#pragma once
// What every family service shares: this app's id and build, the preference
// store, the family web host's address and a clock the tests can replace.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/app_export.h"

namespace motors {

class Preferences;
struct WebBase;

// This app's id within the family.
inline constexpr const char* kVeskAppId = "motors";

// This program's own build number (minutes since 2026-01-01 00:00 UTC).
APP_EXPORT std::int64_t veskAppBuild();

// The preference store the family services keep their marks in, set by the
// app's root (or a test). Not kept alive by the services: once its owners have
// let it go (the window closed) it reads as null, and null means nothing is
// read or kept.
APP_EXPORT void setFamilyPreferences(const std::shared_ptr<Preferences>& prefs);
APP_EXPORT std::shared_ptr<Preferences> familyPreferences();

// The family web host: the same address, and the same rule, as the website link
// (the environment wins over the preference; HTTPS only, plain HTTP to this
// computer only).
APP_EXPORT WebBase familyWebBase();
// An address on the family web host; empty when the host address is refused.
APP_EXPORT QUrl familyUrl(const QString& path, const QUrlQuery& query = {});

// An integer that tells its listeners each time it is set: the registry's and
// the content packs' versions, the count of pending updates.
class APP_EXPORT VeskCounter : public QObject {
  Q_OBJECT
 public:
  int value() const { return value_; }
  void set(int value);
  void bump() { set(value_ + 1); }
 signals:
  void changed(int value);

 private:
  int value_ = 0;
};

// Milliseconds since 1970-01-01 00:00 UTC; replaceable so tests can set the day.
APP_EXPORT std::int64_t familyNowMs();
APP_EXPORT void setFamilyClock(std::function<std::int64_t()> clock);  // empty: the system clock

}  // namespace motors
