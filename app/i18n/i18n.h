#pragma once

// Localisation: every text the user sees is written in English in the code and
// passed through t() when shown. The English texts are the keys of the catalogue
// in assets/i18n.json (bundled as the resource ":/assets/i18n.json").
//
// Start-up: call initI18n(prefs) once, before the first screen is built. It loads
// the catalogue and the language saved under "app_lang". setLang() changes the
// language, notifies appLang() listeners and saves the choice through the same
// preference store.
//
// Texts kept in tables are marked with tr_noop("...") so the catalogue check finds
// them, and translated with t() where they are shown.

#include <QObject>
#include <QString>

#include <span>
#include <string>

#include "app/app_export.h"
#include "core/text/catalogue.h"

namespace motors {

class Preferences;

struct Language {
  const char* code;
  const char* englishName;
  const char* nativeName;  // the entry of the language menu
  const char* shortLabel;  // the text on the menu button
};

// The seventeen languages in menu order; English first.
APP_EXPORT std::span<const Language> languages();
APP_EXPORT bool isValidLang(const QString& code);
// The short label of a code, "EN" when the code is unknown.
APP_EXPORT QString langShortLabel(const QString& code);

// The current language code. Notifies only when the code really changes.
class APP_EXPORT AppLang : public QObject {
  Q_OBJECT
 public:
  QString code() const { return code_; }

 signals:
  void changed(const QString& code);

 private:
  friend void setCurrentLangCode(const QString& code);
  QString code_ = QStringLiteral("en");
};

APP_EXPORT AppLang& appLang();

// Loads the catalogue from the bundled asset and the saved choice from prefs.
// Never fails: a broken catalogue leaves every text in English, an unreadable or
// unknown saved code leaves English selected. prefs may be null (nothing saved);
// it must outlive every later setLang().
APP_EXPORT void initI18n(Preferences* prefs);
// The same with the catalogue taken from the given JSON text (tests, tools).
APP_EXPORT void initI18nFromText(const QByteArray& catalogue, Preferences* prefs);

// Selects a language ("en" when the code is unknown) and saves it; a failed save
// is ignored, the choice then lasts until the app closes.
APP_EXPORT void setLang(const QString& code);

// The text in the current language; the English text itself when the catalogue
// has no entry for it.
APP_EXPORT QString t(const QString& english);
APP_EXPORT QString t(const char* english);
APP_EXPORT QString t(const std::string& english);


}  // namespace motors
