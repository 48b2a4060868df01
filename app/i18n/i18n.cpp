#include "app/i18n/i18n.h"

#include <QFile>
#include <QtGlobal>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <optional>

#include "core/prefs/preferences.h"

namespace motors {

namespace {

constexpr const char* kLangKey = "app_lang";

constexpr std::array<Language, 17> kLanguages{{
    {"en", "English", "English", "EN"},
    {"hi", "Hindi", "हिंदी", "हिं"},
    {"mr", "Marathi", "मराठी", "मरा"},
    {"bn", "Bengali", "বাংলা", "বাং"},
    {"te", "Telugu", "తెలుగు", "తెలు"},
    {"ta", "Tamil", "தமிழ்", "தமி"},
    {"gu", "Gujarati", "ગુજરાતી", "ગુજ"},
    {"kn", "Kannada", "ಕನ್ನಡ", "ಕನ್"},
    {"ml", "Malayalam", "മലയാളം", "മല"},
    {"pa", "Punjabi", "ਪੰਜਾਬੀ", "ਪੰ"},
    {"or", "Odia", "ଓଡ଼ିଆ", "ଓଡ଼ି"},
    {"as", "Assamese", "অসমীয়া", "অস"},
    {"ne", "Nepali", "नेपाली", "ने"},
    {"sa", "Sanskrit", "संस्कृतम्", "सं"},
    {"mai", "Maithili", "मैथिली", "मै"},
    {"kok", "Konkani", "कोंकणी", "कों"},
    {"doi", "Dogri", "डोगरी", "डो"},
}};

using Texts = QHash<QString, QString>;

// The catalogue is kept as read and taken apart only for a language other
// than English, and then only that language: a start in English reads none
// of it.
struct I18nState {
  QByteArray catalogue;
  bool catalogueFromAsset = false;  // still to be read from the bundled asset
  Texts texts;                  // the current language's
  const Texts* current = nullptr;  // &texts, or null for English throughout
  Preferences* prefs = nullptr;
};

I18nState& state() {
  static I18nState s;
  return s;
}

// A catalogue value as text: strings as they are, anything else in its JSON form.
QString valueText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
      return QStringLiteral("null");
  }
}

// One language's texts; none when the catalogue lacks it. Any damage to the
// catalogue leaves it empty: English throughout.
std::optional<Texts> parseLanguage(const QByteArray& text, const QString& code) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!it.value().isObject()) return std::nullopt;
  const auto found = root.constFind(code);
  if (found == root.constEnd()) return std::nullopt;
  const QJsonObject entries = found.value().toObject();
  Texts lang;
  lang.reserve(entries.size());
  for (auto e = entries.begin(); e != entries.end(); ++e) lang.insert(e.key(), valueText(e.value()));
  return lang;
}

// The bundled catalogue, read the first time a language other than English needs it.
const QByteArray& catalogueText() {
  I18nState& s = state();
  if (s.catalogueFromAsset) {
    s.catalogueFromAsset = false;
    QFile file(QStringLiteral(":/assets/i18n.json"));
    if (file.open(QIODevice::ReadOnly)) s.catalogue = file.readAll();
  }
  return s.catalogue;
}

void selectCatalogue(const QString& code) {
  I18nState& s = state();
  s.current = nullptr;
  s.texts.clear();
  if (code == QLatin1String("en")) return;
  if (std::optional<Texts> texts = parseLanguage(catalogueText(), code)) {
    s.texts = std::move(*texts);
    s.current = &s.texts;
  }
}

}  // namespace

void setCurrentLangCode(const QString& code) {
  AppLang& lang = appLang();
  selectCatalogue(code);
  if (lang.code_ == code) return;
  lang.code_ = code;
  emit lang.changed(code);
}

std::span<const Language> languages() { return kLanguages; }

bool isValidLang(const QString& code) {
  for (const Language& l : kLanguages)
    if (code == QLatin1String(l.code)) return true;
  return false;
}

QString langShortLabel(const QString& code) {
  for (const Language& l : kLanguages)
    if (code == QLatin1String(l.code)) return QString::fromUtf8(l.shortLabel);
  return QStringLiteral("EN");
}

AppLang& appLang() {
  static AppLang lang;
  return lang;
}

namespace {

void startI18n(Preferences* prefs) {
  I18nState& s = state();
  s.prefs = prefs;
  QString code = QStringLiteral("en");
  // An unreadable or unknown saved choice leaves English selected.
  if (prefs) {
    if (auto saved = prefs->getString(kLangKey)) {
      const QString savedCode = QString::fromStdString(*saved);
      if (isValidLang(savedCode)) code = savedCode;
    }
  }
  setCurrentLangCode(code);
}

}  // namespace

void initI18nFromText(const QByteArray& catalogue, Preferences* prefs) {
  I18nState& s = state();
  s.catalogue = catalogue;
  s.catalogueFromAsset = false;
  startI18n(prefs);
}

void initI18n(Preferences* prefs) {
  I18nState& s = state();
  s.catalogue.clear();
  s.catalogueFromAsset = true;
  startI18n(prefs);
}

void setLang(const QString& code) {
  const QString chosen = isValidLang(code) ? code : QStringLiteral("en");
  setCurrentLangCode(chosen);
  if (Preferences* prefs = state().prefs) {
    // Not saved: the choice still holds until the app closes.
    if (!prefs->setString(kLangKey, chosen.toStdString()))
      qWarning("the language choice could not be saved; it holds until the app closes");
  }
}

QString t(const QString& english) {
  const QHash<QString, QString>* lang = state().current;
  if (!lang || english.isEmpty()) return english;
  auto it = lang->constFind(english);
  return it == lang->constEnd() ? english : it.value();
}

QString t(const std::string& english) { return t(QString::fromStdString(english)); }

QString t(const char* english) {
  const QString text = QString::fromUtf8(english);
  return t(text);
}

}  // namespace motors
