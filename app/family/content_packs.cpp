#include "app/family/content_packs.h"

#include <QTimer>

#include "app/family/family_context.h"

namespace motors {

void VeskContentVersion::bump() {
  ++value_;
  emit changed(value_);
}

VeskContentVersion& veskContentVersion() {
  static VeskContentVersion version;
  return version;
}

QStringList veskContentToFetch(const QJsonObject& manifest, const std::map<QString, std::int64_t>& saved) {
  QStringList names;
  const QJsonValue files = manifest.value(QStringLiteral("files"));
  if (!files.isObject()) return names;
  const QJsonObject entries = files.toObject();
  const std::int64_t build = veskAppBuild();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!it.value().isObject()) continue;
    const QJsonObject entry = it.value().toObject();
    const double v = entry.value(QStringLiteral("v")).toDouble(0);
    const double minBuild = entry.value(QStringLiteral("min_build")).toDouble(0);
    auto found = saved.find(it.key());
    const std::int64_t have = found == saved.end() ? 0 : found->second;
    if (v > double(build) && v > double(have) && double(build) >= minBuild) names << it.key();
  }
  return names;
}

void refreshVeskContent(std::function<void(int stored)> done) {
  if (done) QTimer::singleShot(0, [done] { done(0); });
}

}  // namespace motors
