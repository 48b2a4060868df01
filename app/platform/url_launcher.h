#pragma once

#include <QUrl>

#include <functional>

#include "app/app_export.h"

namespace motors {

// Opens an address in the external application that handles it: a chat link
// in the chat app, "tel:" in the dialer, a web page in the browser. Tests
// replace the opener to see what would have been opened. Returns whether the
// address was handed over.
using UrlOpener = std::function<bool(const QUrl& url)>;

APP_EXPORT UrlOpener& urlOpener();
APP_EXPORT bool openExternalUrl(const QUrl& url);

}  // namespace motors
