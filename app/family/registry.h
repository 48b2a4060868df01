#pragma once
// The family's app registry: the list of the maker's apps with their names,
// web folders, catalogue sections and newest builds, fetched from the family
// web host, cached in the preferences and compiled in for the very first run.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "app/app_export.h"
#include "app/family/family_context.h"

namespace motors {

// One app of the family, as one element of the registry's "apps" list.
struct APP_EXPORT VeskApp {
  QString id;
  QString name;
  QString emoji;
  QString scheme;   // phone launch scheme: kept, not used here
  QString package;  // phone store package: kept, not used here
  QString web;      // folder on the family web host ("id" when the document gives none)
  QString about;    // one-line English description
  QString section;  // one of the five section ids
  std::map<QString, QString> aboutT;  // translated descriptions by language code
  std::optional<QJsonObject> android;
  std::optional<QJsonObject> windows;  // desktop build block: "build", "zip", "size", "sha256", "sig"
  std::optional<QJsonObject> linux;    // the same block for Linux builds

  // Reads one element; nullopt when it is not usable ("about_t", "android",
  // "windows" or "linux" present but not an object).
  static std::optional<VeskApp> fromJson(const QJsonObject& json);
  // "https://" + family web host + "/static/" + web + "/" (the host's own scheme on loopback).
  QString webUrl() const;
};

struct VeskSection {
  QString id;
  QString emoji;
  QString title;     // English; shown through rt()
  QString subtitle;  // English; shown through rt()
};

// The five sections in their fixed order.
APP_EXPORT const QList<VeskSection>& veskSections();
// The 21 apps compiled in, in their fixed order; one of them is this app.
APP_EXPORT const QList<VeskApp>& builtInVeskApps();

// The current list: the last registry applied in this run, else the built-in one.
APP_EXPORT const QList<VeskApp>& veskApps();
// Replaces the current list when the new one is not empty.
APP_EXPORT void setVeskApps(const QList<VeskApp>& apps);

// Observable registry version: 0 at start, +1 for each applied document.
using VeskRegistryVersion = VeskCounter;
APP_EXPORT VeskRegistryVersion& veskRegistryVersion();

// Applies a registry document; false (nothing changes) when it is not usable.
APP_EXPORT bool applyVeskRegistry(const QByteArray& body);

// Loads the cached registry once per run (synchronous: the cache is a
// preference), then starts, without waiting, the network refresh and the
// content pack refresh.
APP_EXPORT void ensureVeskRegistry();

// Fetches the registry. Without force, callers in one run share one fetch (and
// its result once it has ended). done(applied) runs on the UI thread, later;
// never when context has gone (context may be null: no guard).
APP_EXPORT void refreshVeskRegistry(bool force, QObject* context, std::function<void(bool applied)> done);

APP_EXPORT std::optional<VeskApp> veskAppById(const QString& id);
// Every app of the family counts as installed on this platform.
APP_EXPORT QSet<QString> installedVeskApps();
APP_EXPORT QList<QPair<VeskSection, QList<VeskApp>>> veskBySection(const QList<VeskApp>& apps);

// Opens the app's web address with "do" = action, the extra parameters, then
// "from" = "motors" (a later key wins). False when the launcher refused.
APP_EXPORT bool openVeskApp(const VeskApp& app, const QString& action = QStringLiteral("home"),
                            const QList<QPair<QString, QString>>& extra = {});

// The family's own translation (twelve languages), falling back to t().
APP_EXPORT QString rt(const QString& english);
APP_EXPORT QString rt(const char* english);
// The app's description in the current language.
APP_EXPORT QString veskAbout(const VeskApp& app);

// Tests: forget the applied list, the cache load and the remembered fetch.
APP_EXPORT void resetVeskRegistryForTests();

}  // namespace motors
