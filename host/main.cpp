// carvane: creates the main window of the app library and runs the event loop.

#include <QApplication>

#include <memory>

#include "app/app_entry.h"
#include "host/win_host.h"

#ifdef _WIN32
#include <QAbstractNativeEventFilter>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Follows the user's app mode in the title bar while the program runs.
class TitleBarThemeFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (carvane::isColourChangeMessage(msg->message)) carvane::applyTitleBarTheme(msg->hwnd);
    return false;
  }
};

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  carvane::attachConsole();
  carvane::ComApartment com;
#endif
  QApplication app(argc, argv);
  std::unique_ptr<QWidget> window = motors::createMainWindow();
  if (!window) return 1;
#ifdef _WIN32
  TitleBarThemeFilter themeFilter;
  app.installNativeEventFilter(&themeFilter);
  carvane::applyTitleBarTheme(reinterpret_cast<void*>(window->winId()));
#endif
  motors::showMainWindow(*window);
  return app.exec();
}
