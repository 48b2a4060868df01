#pragma once

// How the host program starts the app library:
//
//   QApplication app(argc, argv);
//   std::unique_ptr<QWidget> window = motors::createMainWindow();
//   if (!window) return 1;
//   motors::showMainWindow(*window);   // caption "Vehicles", 1280 × 720 at (10, 10)
//   return app.exec();
//
// createMainWindow() opens the per-user preference store, loads the translations and
// the saved language (initI18n), applies the dark HUD theme and then asks the root
// factory for the window's content. Tests and tools may plug in their own content with
// setRootFactory() before the window is made; the factory receives the preference
// store, which the window shares with its content. Returning nullptr from
// the factory means the window cannot be made. Without a factory the window shows the
// home shell (createShellRoot).

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/app_export.h"
#include "core/time/local_date_time.h"

namespace motors {

class Preferences;

using RootFactory = std::function<QWidget*(const std::shared_ptr<Preferences>& prefs)>;

APP_EXPORT void setRootFactory(RootFactory factory);

class StoreLock;

// The default content: the root object and the home shell in the zoom wrapper;
// the store starts loading at once. lock: the store folder's lock, already
// held; without it the store waits for the lock before it opens.
APP_EXPORT QWidget* createShellRoot(std::shared_ptr<Preferences> prefs, std::shared_ptr<StoreLock> lock = nullptr);

// A copy of the app already open on this user's store is asked to bring its
// window to the front; true when it did, and this copy should then end.
// Needs a QApplication.
APP_EXPORT bool raiseRunningCopy();

// The folder of this user's store (UTF-8; it may not exist yet); where a crash
// report is written too.
APP_EXPORT std::string storeFolder();

// The clock the app library reads "now" from (empty: the system's). On Windows
// app.dll holds its own copy of the core, so a program that also reads the
// core's clock itself sets both through setShopClock.
APP_EXPORT void setLibraryClock(std::function<LocalDateTime()> clock);
inline void setShopClock(std::function<LocalDateTime()> clock) {
  LocalDateTime::setClock(clock);
  setLibraryClock(std::move(clock));
}

// Needs a QApplication. nullptr when the window cannot be made. The store
// opens only once this run holds its lock: while another program holds it,
// the window says so and waits, with a Cancel that ends the program.
APP_EXPORT std::unique_ptr<QWidget> createMainWindow();

// Places and shows a main window the way the host does: caption, origin and size.
APP_EXPORT void showMainWindow(QWidget& window);

}  // namespace motors
