#pragma once
// Data files the family web host publishes for this app after its release:
// fetched once per run, checked and kept in a content folder with versions.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include "app/app_export.h"

namespace motors {

// Observable: +1 after a refresh that stored at least one file.
class APP_EXPORT VeskContentVersion : public QObject {
  Q_OBJECT
 public:
  int value() const { return value_; }
  void bump();
 signals:
  void changed(int value);

 private:
  int value_ = 0;
};
APP_EXPORT VeskContentVersion& veskContentVersion();

// The names of the manifest's files to fetch, in the manifest's order.
APP_EXPORT QStringList veskContentToFetch(const QJsonObject& manifest,
                                          const std::map<QString, std::int64_t>& saved);

// Once per run: the first call starts the refresh, later calls join it.
// done(count of stored files) runs later on the UI thread (may be empty).
APP_EXPORT void refreshVeskContent(std::function<void(int stored)> done = {});

}  // namespace motors
