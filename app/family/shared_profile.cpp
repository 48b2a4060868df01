/*
 * Keeps a JSON profile file, shared by the family's apps, in step with this app. shareVeskProfile
 * writes the known keys plus an _at time stamp and a _by app id, replacing the file atomically.
 * loadVeskProfile reads every member back as text. syncVeskProfile hands on a profile only when
 * another app stamped it later than the stamp stored in preferences. watchVeskProfile repeats that
 * sync whenever the application becomes active. hookUpVesk ties both directions to a MotorStore
 * through the replaceable source behind veskProfileOf.
 */
#include "app/family/shared_profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <string>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/prefs/preferences.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// Preference key that holds the _at stamp of the last foreign profile handed on.
constexpr const char* kSeenKey = "vesk.profile_seen.motors";

// Static, so veskProfileOf works before any source is set; an empty function yields an empty
// profile.
std::function<VeskProfile()>& profileSource() {
  static std::function<VeskProfile()> source;
  return source;
}

// A member of a foreign file as text: numbers in decimal ("plot_l": 40 reads
// as 40), nothing for null.
QString textOf(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::String:
      return QString::fromStdString(v.asString());
    case JsonValue::Type::Int:
      return QString::number(v.asInt());
    case JsonValue::Type::Double:
      return QString::fromStdString(numberText(v.asDouble()));
    case JsonValue::Type::Bool:
      return v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Type::Array:
    case JsonValue::Type::Object:
      // Nested values keep their compact JSON text rather than being flattened.
      return QString::fromStdString(toJsonText(v));
    case JsonValue::Type::Null:
      break;
  }
  return {};
}

}  // namespace

bool VeskProfile::contains(const QString& key) const {
  // A linear scan over a handful of entries; the list keeps insertion order, which a hash would
  // not.
  return std::any_of(entries.begin(), entries.end(), [&key](const auto& e) { return e.first == key; });
}

QString VeskProfile::value(const QString& key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return v;
  return {};
}

// Because an existing key is replaced in place, a key met twice keeps its first position with the
// later value.
void VeskProfile::set(const QString& key, const QString& value) {
  for (auto& e : entries) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  entries.append({key, value});
}

const QList<QString>& veskProfileKeys() {
  static const QList<QString> keys = {
      QStringLiteral("name"),   QStringLiteral("dob"),    QStringLiteral("mobile"),
      QStringLiteral("business"), QStringLiteral("vehicle"), QStringLiteral("plot_l"),
      QStringLiteral("plot_b"), QStringLiteral("bearing"), QStringLiteral("facing")};
  return keys;
}

QString veskProfilePath() {
#ifdef _WIN32
  const QString appData = qEnvironmentVariable("APPDATA");
  if (appData.isEmpty()) return {};
  return QDir::cleanPath(appData + QStringLiteral("/TOLVEN/profile.json"));
#else
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // Example: XDG_CONFIG_HOME=cfg is relative, so with HOME=/home/u the folder used is
  // /home/u/.config.
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    config = home + QStringLiteral("/.config");
  }
  return QDir::cleanPath(config + QStringLiteral("/TOLVEN/profile.json"));
#endif
}

VeskProfile loadVeskProfile() {
  VeskProfile profile;
  const QString path = veskProfilePath();
  if (path.isEmpty()) return profile;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return profile;
  const QByteArray text = file.readAll();
  // A read error part-way returns an empty profile rather than a truncated one.
  if (file.error() != QFileDevice::NoError) return profile;
  JsonParseResult parsed = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  // Invalid JSON, or a top-level array or scalar, gives an empty profile that callers cannot tell
  // from a missing file.
  if (!parsed.value || !parsed.value->isObject()) return profile;
  // Every member is kept, including _at, _by and keys outside veskProfileKeys.
  for (const auto& [key, value] : parsed.value->asObject()) profile.set(QString::fromStdString(key), textOf(value));
  return profile;
}

int shareVeskProfile(const VeskProfile& profile) {
  JsonValue::Object members;
  for (const QString& key : veskProfileKeys()) {
    const QString value = profile.value(key);
    // Empty details are left out, and the whole file is replaced. So a cleared detail disappears
    // for the other apps.
    if (!value.isEmpty()) members.emplace_back(key.toStdString(), JsonValue(value.toStdString()));
  }
  // _at is a decimal string of familyNowMs(); syncVeskProfile parses it back with toLongLong.
  members.emplace_back("_at", JsonValue(std::to_string(familyNowMs())));
  // _by lets syncVeskProfile skip a file this app wrote itself.
  members.emplace_back("_by", JsonValue(kVeskAppId));
  const std::string text = toJsonText(JsonValue(std::move(members)));

  // Without a place for the file nothing is shared: that is a failure, not a
  // connection to the other apps.
  const QString path = veskProfilePath();
  if (path.isEmpty()) return 0;
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
  // Other apps read this file at any time: they see the old content or the new, never half.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return 0;
  }
  // If commit fails, the previous file stays in place.
  if (!file.commit()) return 0;
  // Example: with three apps in veskApps() the result is 2. std::max keeps an empty list at 0.
  return std::max(0, static_cast<int>(veskApps().size()) - 1);
}

void syncVeskProfile(const std::function<void(const VeskProfile&)>& onNewer) {
  const VeskProfile profile = loadVeskProfile();
  if (profile.isEmpty() || profile.value(QStringLiteral("_by")) == QLatin1String(kVeskAppId)) return;
  bool ok = false;
  qint64 at = profile.value(QStringLiteral("_at")).toLongLong(&ok);
  // A missing or non-numeric _at counts as 0. Since seen is never below 0, such a profile is never
  // handed on.
  if (!ok) at = 0;
  std::shared_ptr<Preferences> prefs = familyPreferences();
  std::int64_t seen = 0;
  // Without preferences, seen stays 0, so a foreign profile with a positive stamp is handed on at
  // every sync.
  if (prefs) seen = prefs->getInt(kSeenKey).value_or(0);
  // Equal stamps stop here too, so the same file is not applied twice.
  if (seen >= at) return;
  if (onNewer) onNewer(profile);
  // Stored after the hand-over: when this fails the same profile comes again.
  if (prefs) prefs->setInt(kSeenKey, at);
}

void watchVeskProfile(std::function<void(const VeskProfile&)> onNewer, QObject* context) {
  syncVeskProfile(onNewer);
  // Only a GUI application reports state changes; otherwise just the first sync runs.
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!gui) return;
  // With a context, the connection ends when the context is destroyed; without one it lasts as
  // long as the application.
  QObject::connect(gui, &QGuiApplication::applicationStateChanged, context ? context : gui,
                   [onNewer](Qt::ApplicationState s) {
                     if (s == Qt::ApplicationActive) syncVeskProfile(onNewer);
                   });
}

void hookUpVesk(MotorStore& store, QObject* context) {
  // guarded separates "no context given" from "context destroyed", which a null QPointer alone
  // cannot tell apart.
  const bool guarded = context != nullptr;
  QPointer<QObject> guard(context);
  MotorStore* s = &store;
  setVeskProfileOf([guarded, guard, s]() {
    VeskProfile own;
    // Once the context is gone, the store may be gone too, so nothing is read from it.
    if (guarded && !guard) return own;
    if (!s->shopName().empty()) own.set(QStringLiteral("business"), QString::fromStdString(s->shopName()));
    return own;
  });
  watchVeskProfile(
      [guarded, guard, s](const VeskProfile& p) {
        if (guarded && !guard) return;
        // The shop's own name always wins; the family only fills a blank one.
        if (!s->shopName().empty()) return;
        const QString business = p.value(QStringLiteral("business"));
        if (!business.isEmpty()) s->saveProfile(business.toStdString());
      },
      context);
}

// Returns a fresh empty profile while no source is set.
VeskProfile veskProfileOf() {
  const auto& source = profileSource();
  return source ? source() : VeskProfile{};
}

void setVeskProfileOf(std::function<VeskProfile()> source) { profileSource() = std::move(source); }

}  // namespace motors
