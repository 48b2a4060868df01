#pragma once
// Keeping the program current without an installer: the registry names the
// newest build and its package; a newer one is downloaded quietly, checked
// (size, SHA-256, the publisher's signature) and applied when the window
// closes, or at once when the user asks.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/app_export.h"
#include "app/family/family_context.h"
#include "app/family/registry.h"

class QWidget;

namespace motors {

// One offer.
struct APP_EXPORT VeskUpdate {
  VeskApp app;
  std::int64_t build = 0;
  QString zip;          // absolute HTTPS address of the package
  std::int64_t size = 0;  // expected bytes; 0 when the registry gives none
  bool install = false;   // always false on this platform
  QString sha256;         // lower-case hexadecimal digest of the package
  QByteArray signature;   // Ed25519 signature of the package bytes

  bool isSelf() const;
};

// Observable count of pending updates (the apps button's badge).
using VeskUpdateCount = VeskCounter;
APP_EXPORT VeskUpdateCount& veskUpdateCount();

// Decides one offer from an app's build block (nullopt: no offer).
APP_EXPORT std::optional<VeskUpdate> veskOffer(const VeskApp& app, std::int64_t currentBuild,
                                               const QStringList& abis, bool android, bool install = false);
// This app's offer: the registry is loaded, refreshed (force as given) and read.
// done runs later on the UI thread, never after context has gone.
APP_EXPORT void veskSelfUpdate(bool force, QObject* context,
                               std::function<void(std::optional<VeskUpdate>)> done);
// Offers for the other apps of the family: none on this platform.
APP_EXPORT QList<VeskUpdate> veskOtherUpdates();
APP_EXPORT QStringList veskDeviceAbis();

// The start-up check, once per run; button is the apps button ("still on screen").
APP_EXPORT void veskCheckForUpdates(QWidget* button);
// The apps page's "Update" button: download with a progress dialog, verify,
// apply and restart. done(false) after a failure (the message bar is shown).
APP_EXPORT void runVeskUpdate(QWidget* context, const VeskUpdate& update,
                              std::function<void(bool)> done = {});

// DD-MM-YYYY: the Indian calendar day of a build.
APP_EXPORT QString veskBuildDate(std::int64_t build);

// The window's close request, once the window has agreed to close: applies a
// package armed for the exit, if any (errors are ignored; the program still ends).
APP_EXPORT void runVeskExitHook();

}  // namespace motors
