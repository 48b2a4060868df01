#include "app/family/self_update.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>
#include <QUrl>

#include "app/family/family_context.h"

namespace motors {

bool VeskUpdate::isSelf() const { return app.id == QLatin1String(kVeskAppId); }

void VeskUpdateCount::set(int value) {
  value_ = value;
  emit changed(value);
}

VeskUpdateCount& veskUpdateCount() {
  static VeskUpdateCount count;
  return count;
}

std::optional<VeskUpdate> veskOffer(const VeskApp&, std::int64_t, const QStringList&, bool, bool) {
  return std::nullopt;
}

void veskSelfUpdate(bool, QObject*, std::function<void(std::optional<VeskUpdate>)>) {}

QList<VeskUpdate> veskOtherUpdates() { return {}; }
QStringList veskDeviceAbis() { return {}; }

void veskCheckForUpdates(QWidget*) {}

void runVeskUpdate(QWidget*, const VeskUpdate&, std::function<void(bool)> done) {
  if (done) done(false);
}

QString veskBuildDate(std::int64_t build) {
  const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
  const QDate day = epoch.addSecs((build + 330) * 60).date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace motors
