#pragma once
// Data files the family web host publishes for this app after its release:
// fetched once per run, checked and kept in a content folder with versions.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

#include "app/app_export.h"
#include "app/family/family_context.h"

namespace motors {

// Observable: +1 after a refresh that stored at least one file.
using VeskContentVersion = VeskCounter;
APP_EXPORT VeskContentVersion& veskContentVersion();

// The names of the manifest's files to fetch, in the manifest's order.
APP_EXPORT QStringList veskContentToFetch(const QJsonObject& manifest,
                                          const std::map<QString, std::int64_t>& saved);

// Once per run: the first call starts the refresh, later calls join it.
// done(count of stored files) runs later on the UI thread (may be empty).
APP_EXPORT void refreshVeskContent(std::function<void(int stored)> done = {});

// The saved versions ("vesk.content.versions"): name -> version; empty when
// nothing usable is saved.
APP_EXPORT std::map<QString, std::int64_t> veskContentVersions();
// The content folder: the application-support folder + "/vesk_content".
APP_EXPORT QString veskContentDir();
// Where the file `name` is stored inside dir; none for a name that could leave
// the folder (absolute, a drive letter, a backslash, an empty, "." or ".." part).
APP_EXPORT std::optional<QString> veskContentTarget(const QString& dir, const QString& name);

// Tests: another content folder (empty: the real one), and a fresh run.
APP_EXPORT void setVeskContentDirForTests(const QString& dir);
APP_EXPORT void resetVeskContentForTests();

}  // namespace motors
