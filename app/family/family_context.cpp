/*
 * Keeps the family-wide state in function-local statics: a weak pointer to the preference store
 * and an optional clock override, each replaced whole by its setter. Readers lock the weak
 * pointer, so a released store reads as null, and familyUrl builds an address only when the
 * configured web base reports ok.
 */
#include "app/family/family_context.h"

#include <QDateTime>

#include "motors_version.h"
#include "weblink/web_base.h"

namespace motors {

namespace {

std::weak_ptr<Preferences>& prefsSlot() {
  static std::weak_ptr<Preferences> prefs;
  return prefs;
}

std::function<std::int64_t()>& clockSlot() {
  static std::function<std::int64_t()> clock;
  return clock;
}

}  // namespace

std::int64_t veskAppBuild() { return MOTORS_BUILD; }

void VeskCounter::set(int value) {
  value_ = value;
  emit changed(value);
}

void setFamilyPreferences(const std::shared_ptr<Preferences>& prefs) { prefsSlot() = prefs; }
std::shared_ptr<Preferences> familyPreferences() { return prefsSlot().lock(); }

WebBase familyWebBase() { return configuredWebBase(familyPreferences().get()); }

QUrl familyUrl(const QString& path, const QUrlQuery& query) {
  WebBase base = familyWebBase();
  if (!base.ok()) return {};
  QUrl url(base.address + path);
  if (!query.isEmpty()) url.setQuery(query);
  return url;
}

// An empty std::function tests false, so clearing the override with setFamilyClock falls back to
// the system clock here.
std::int64_t familyNowMs() {
  if (const auto& clock = clockSlot()) return clock();
  return QDateTime::currentMSecsSinceEpoch();
}

void setFamilyClock(std::function<std::int64_t()> clock) { clockSlot() = std::move(clock); }

}  // namespace motors
