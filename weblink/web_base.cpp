/*
 * Checks and normalizes the web host address, taking it from the environment, then the saved
 * preference, then the built-in default. Each source goes through checkWebBase, and a refused
 * value is returned with only error set. A bad environment value does not fall back to the
 * preference.
 */
#include "weblink/web_base.h"

#include <QHostAddress>
#include <QUrl>

#include "weblink/sync_texts.h"
#include "core/prefs/preferences.h"

namespace motors {

namespace {

WebBase refused(const char* why) { return WebBase{{}, {}, QString::fromUtf8(why)}; }

// Only the literal name localhost or an IP literal in the loopback range counts; other names are
// not resolved.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

}  // namespace

WebBase checkWebBase(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
      url.hasFragment())
    return refused(sync_text::kBadAddress);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
    return refused(scheme == QLatin1String("http") ? sync_text::kInsecureAddress : sync_text::kBadAddress);
  WebBase base;
  // StripTrailingSlash removes one trailing slash; the loop removes any still left at the end.
  QString address = url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments).toString();
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  base.address = address;
  // An IPv6 host gets its brackets back so that host and port stay readable: ::1 with port 8080
  // gives [::1]:8080.
  base.host = url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
  if (url.port() != -1) base.host += QLatin1Char(':') + QString::number(url.port());
  return base;
}

WebBase chooseWebBase(const QString& envValue, const std::optional<QString>& prefValue) {
  if (!envValue.trimmed().isEmpty()) return checkWebBase(envValue);
  if (prefValue && !prefValue->trimmed().isEmpty()) return checkWebBase(*prefValue);
  return checkWebBase(QString::fromLatin1(kDefaultWebBase));
}

WebBase configuredWebBase(const Preferences* prefs) {
  std::optional<QString> saved;
  if (prefs) {
    if (auto s = prefs->getString(kSyncBaseKey)) saved = QString::fromStdString(*s);
  }
  return chooseWebBase(qEnvironmentVariable(kWebBaseEnv), saved);
}

}  // namespace motors
