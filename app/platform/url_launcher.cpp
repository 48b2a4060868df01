/*
 * Hands a valid, non-empty URL to the replaceable opener, by default the desktop's handler; an
 * invalid URL or an empty opener gives false.
 */
#include "app/platform/url_launcher.h"

#include <QDesktopServices>

namespace motors {

UrlOpener& urlOpener() {
  static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

bool openExternalUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  const UrlOpener& open = urlOpener();
  return open && open(url);
}

}  // namespace motors
